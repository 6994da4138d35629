// The portable core has no event stream of its own: the tool then works from its requests.
#include "web/websocket.h"

namespace tarnwick {

std::unique_ptr<WebSocket> OpenWebSocket(const WebSocketTarget&, WebSocketListener&) {
  return nullptr;
}

}  // namespace tarnwick
