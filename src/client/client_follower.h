// What follows the client beyond the requests of the buttons: its event stream and its queue
// list. The logic tells it what happened on the window's thread; the application owns it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/client_state.h"

namespace tarnwick {

// One of the client's own custom queues, as its queue list describes it: newer clients make a
// custom lobby only for a body that names one.
struct CustomQueue {
  int id = 0;
  std::string gameMode;
  int mapId = 0;
  bool operator==(const CustomQueue&) const = default;
};

class ClientFollower {
 public:
  virtual ~ClientFollower() = default;
  // A request to the client with `credentials` has been answered with what was asked.
  virtual void ClientAnswered(const ClientCredentials& credentials) = 0;
  // The client has answered a lobby request of the tool with a lobby.
  virtual void LobbyMade() = 0;
  // Offers the client's queues to choose from; false when there are none to offer, or the
  // published list was chosen instead.
  virtual bool PickQueue() = 0;
  // The name of queue `id` (as typed) in UTF-8; empty when it is not known.
  virtual std::string QueueName(std::string_view id) = 0;
  // The custom queue of the practice tool in the queue list of the client with `credentials`;
  // nothing when that list has not been read, or offers none.
  virtual std::optional<CustomQueue> PracticeQueue(const ClientCredentials& credentials) = 0;
};

}  // namespace tarnwick
