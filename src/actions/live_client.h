// Follows the client live: its event stream keeps the profile labels and the status of the
// lobby the tool made up to date, and its queue list fills the ID参照表 menu.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "actions/client_events.h"
#include "actions/queue_list.h"
#include "client/program.h"
#include "web/websocket.h"

namespace tarnwick {

class LiveClient final : public ClientFollower, private WebSocketListener {
 public:
  explicit LiveClient(Program& program, WebSocketOpener open = OpenWebSocket);
  ~LiveClient() override;
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // On the window's thread.
  void ClientAnswered(const ClientCredentials& credentials) override;
  void LobbyMade() override;
  bool PickQueue() override;
  std::string QueueName(std::string_view id) override;
  std::optional<CustomQueue> PracticeQueue(const ClientCredentials& credentials) override;

 private:
  void OnMessage(std::string message) override;
  void OnEnded() override;
  void Run();
  void ApplyEvents();

  Program& program_;
  const WebSocketOpener open_;

  // The window's thread only.
  std::optional<ClientCredentials> queuesFor_;
  std::vector<QueueEntry> queues_;
  bool lobbyMade_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<ClientCredentials> wanted_;  // the client to follow, once it has answered
  ClientCredentials current_;                // the stream's
  std::unique_ptr<WebSocket> socket_;
  bool ended_ = false;
  bool stopping_ = false;
  // The latest of each kind not yet shown, and whether the window has been asked to show it:
  // a burst of events costs the window one update.
  std::optional<SummonerEvent> summoner_;
  std::optional<LobbyEvent> lobby_;
  ClientCredentials eventsFrom_;
  bool applyPosted_ = false;
  std::thread thread_;  // last: starts once the rest exists
};

}  // namespace tarnwick
