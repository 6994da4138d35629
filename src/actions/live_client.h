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

struct StreamTimings {
  // The first wait after a failure, and after a stream that lived has ended.
  std::chrono::milliseconds reopen{1000};
  std::chrono::milliseconds maxRetry{5 * 60 * 1000};
  // A stream that ends sooner than this after it opened counts as a failure.
  std::chrono::milliseconds young{10 * 1000};
};

// The wait before a client's stream is opened again: doubled at each failure up to a bound,
// back to the first after a stream that lived. A client that offers no stream, or one that
// takes the subscriptions and hangs up at once, costs a TLS handshake every few minutes, not
// every second.
class ReconnectDelay {
 public:
  explicit ReconnectDelay(const StreamTimings& timings = {})
      : timings_(timings), next_(timings.reopen) {}
  // The stream could not be opened.
  std::chrono::milliseconds Failed();
  // The stream ended after `lived`.
  std::chrono::milliseconds Ended(std::chrono::milliseconds lived);
  // A new client starts without a wait.
  void Reset() { next_ = timings_.reopen; }

 private:
  StreamTimings timings_;
  std::chrono::milliseconds next_;
};

class LiveClient final : public ClientFollower, private WebSocketListener {
 public:
  explicit LiveClient(Program& program, WebSocketOpener open = OpenWebSocket,
                      StreamTimings timings = {});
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
  void ReadQueues(const ClientCredentials& credentials);
  void OnMessage(std::string message) override;
  void OnEnded() override;
  void Run();
  void ApplyEvents();
  // Without the lock held.
  void ReadProfile(const ClientCredentials& credentials);

  Program& program_;
  const WebSocketOpener open_;
  const StreamTimings timings_;

  // The window's thread only.
  std::optional<ClientCredentials> queuesFor_;
  std::vector<QueueEntry> queues_;
  bool queuesLoading_ = false;
  // The client for which the tool made the lobby it follows; another's lobby is none of its
  // business, whatever it was made for.
  std::optional<ClientCredentials> lobbyMadeFor_;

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
  // The client whose profile is being read again after a subscription, and whether another
  // subscription has come since: a stream reopened while the client does not answer must not
  // pile up reads behind the one that waits.
  std::optional<ClientCredentials> rereadFor_;
  bool rereadAgain_ = false;
  // Started by the first client that answers, on the window's thread: without a client the
  // stream has nothing to do, and under Wine a sleeping thread holds about 1 MB.
  std::thread thread_;
};

}  // namespace tarnwick
