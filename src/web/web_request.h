// The one routine for HTTP and HTTPS requests.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "text/text.h"
#include "web/request_object.h"

namespace tarnwick {

// The parameters in their order. `cookiesToSend` and `headers` are written back here; the
// three outputs are delivered only through pointers that are set. Every member has an
// initialiser so that designated initialisers may leave any of them out without a warning.
struct WebRequest {
  Text url{};
  int method = 0;  // GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT; others GET
  Text postText{};
  std::optional<Text> cookiesToSend{};  // sent whenever given, even empty
  Text* returnedCookies = nullptr;
  Text headers{};
  Text* returnedHeaders = nullptr;
  int* statusCode = nullptr;
  bool noRedirect = false;
  Bytes postBytes{};  // wins over `postText` when it holds a byte
  Text proxyAddress{};
  int timeoutSeconds = 0;  // -1: the object's own; below 1: 15 s
  Text proxyUser{};
  Text proxyPassword{};
  std::optional<int> proxyMode{};                  // left out: 1, send the Basic proxy credential
  std::shared_ptr<RequestObject> requestObject{};  // null: a new object per call
  std::optional<bool> mergeCookies{};              // left out: true
  std::optional<bool> completeHeaders{};           // left out: true
};

using RequestObjectFactory = std::function<std::shared_ptr<RequestObject>()>;

// The response body; empty when there is none or the request failed.
Bytes SendWebRequest(WebRequest& request);
Bytes SendWebRequest(WebRequest&& request);
Bytes SendWebRequest(WebRequest& request, const RequestObjectFactory& createObject);

// Milliseconds for `timeoutSeconds`, which is not -1.
int TimeoutMilliseconds(int timeoutSeconds);

}  // namespace tarnwick
