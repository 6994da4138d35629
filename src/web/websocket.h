// A WebSocket client for the game client's event stream: text messages in, each whole and
// bounded by kMaxReplyBytes, and a few small messages out.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/text.h"

namespace tarnwick {

struct WebSocketTarget {
  Text host;
  int port = 0;
  Text path;
  Text authorization;  // the Authorization header's value
};

class WebSocketListener {
 public:
  virtual ~WebSocketListener() = default;
  // On a thread of the connection, one message at a time, in the order they came.
  virtual void OnMessage(std::string message) = 0;
  // Once, after the last message, when the stream ends of itself: a close frame, a failed
  // receive, a message above the bound. Not when its owner closes it.
  virtual void OnEnded() = 0;
};

class WebSocket {
 public:
  // Closes the stream; once it returns the listener is not called again. Never from the
  // listener's own calls.
  virtual ~WebSocket() = default;
  // One text message; false when it could not be sent in time.
  virtual bool Send(std::string_view utf8) = 0;
};

// Opens the stream over TLS with certificate errors ignored, and starts reading; null when
// no stream can be had (refused, an error status, an upgrade without 101, no answer within
// the request deadline).
std::unique_ptr<WebSocket> OpenWebSocket(const WebSocketTarget& target,
                                         WebSocketListener& listener);

using WebSocketOpener =
    std::function<std::unique_ptr<WebSocket>(const WebSocketTarget&, WebSocketListener&)>;

}  // namespace tarnwick
