// Follows the client live: its event stream keeps the profile labels and the status of the
// lobby the tool made up to date.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "actions/client_events.h"
#include "actions/client_session.h"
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

// Follows the session's client over its event stream: the profile labels and the status of
// the lobby the tool made follow its events. One stream at a time, for the session followed;
// what a stream brings reaches the window through the session it was opened for.
class LiveClient final : private WebSocketListener {
 public:
  explicit LiveClient(Sessions& sessions, WebSocketOpener open = OpenWebSocket,
                      StreamTimings timings = {});
  ~LiveClient() override;
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // On the window's thread: `session` has answered, so its stream opens, in place of any other.
  void Follow(const std::shared_ptr<ClientSession>& session);
  // The session followed has ended: its stream closes.
  void Unfollow();

 private:
  struct Target {
    SessionRef session;
    ClientCredentials pair;
    bool Is(const Target& other) const;
  };
  void OnMessage(std::string message) override;
  void OnEnded() override;
  void Run();
  void ApplyEvents();
  // Without the lock held.
  void ReadProfile(const Target& target);

  Sessions& sessions_;
  Program& program_;
  const WebSocketOpener open_;
  const StreamTimings timings_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Target> wanted_;   // the session to follow
  std::optional<Target> current_;  // the stream's
  std::unique_ptr<WebSocket> socket_;
  bool ended_ = false;
  bool stopping_ = false;
  // The latest of each kind not yet shown, and whether the window has been asked to show it:
  // a burst of events costs the window one update.
  std::optional<SummonerEvent> summoner_;
  std::optional<LobbyEvent> lobby_;
  SessionRef eventsFrom_;
  bool applyPosted_ = false;
  // The session whose profile is being read again after a subscription, and whether another
  // subscription has come since: a stream reopened while the client does not answer must not
  // pile up reads behind the one that waits.
  std::optional<Target> rereadFor_;
  bool rereadAgain_ = false;
  // Started by the first session that answers, on the window's thread: without a client the
  // stream has nothing to do, and under Wine a sleeping thread holds about 1 MB.
  std::thread thread_;
};

}  // namespace tarnwick
