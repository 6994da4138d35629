// The simulated client's event stream: WebSocket connections upgraded from its HTTPS server,
// WAMP-style subscriptions, and the events the control file asks for.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "test_http.h"

namespace tarnwick::sim {

class EventSession;

class EventHub {
 public:
  explicit EventHub(std::filesystem::path log) : log_(std::move(log)) {}

  // Whether the request asks for a WebSocket upgrade.
  static bool IsUpgrade(const test_http::Request& request);
  // Completes the upgrade on `stream` and serves the connection until it ends; on the
  // connection's own thread.
  void Serve(test_http::Stream& stream, const test_http::Request& request);

  // To the connections subscribed to `topic` (or to every event): [8,TOPIC,{data,...}].
  void Publish(std::string_view uri, std::string_view eventType, std::string_view data);
  // To every connection as it is, subscribed or not.
  void SendRaw(std::string_view message);
  void Ping(std::string_view payload);
  // Ends every connection with a close frame, or without one (`drop`).
  void CloseAll(bool drop);

  // "open", "subscribe TOPIC" and "closed" lines, appended as they happen.
  void Log(std::string_view line);
  // Also a "sent MICROSECONDS" line, the system clock when each text message went out.
  std::atomic<bool> logSends{false};
  // Streams served from now on close once they have taken this many subscriptions; 0: never.
  std::atomic<int> closeAfterSubscriptions{0};

 private:
  std::vector<std::shared_ptr<EventSession>> Sessions();

  std::mutex mutex_;
  std::vector<std::weak_ptr<EventSession>> sessions_;
  const std::filesystem::path log_;
};

}  // namespace tarnwick::sim
