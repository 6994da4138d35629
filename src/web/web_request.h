// The one routine for HTTP and HTTPS requests.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "text/text.h"
#include "web/http_method.h"
#include "web/request_object.h"

namespace tarnwick {

// The parameters in their order. `cookiesToSend` and `headers` are written back here; the
// three outputs are delivered only through pointers that are set. Every member has an
// initialiser so that designated initialisers may leave any of them out without a warning.
struct WebRequest {
  Text url{};
  HttpMethod method = HttpMethod::kGet;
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

// What came back, and what was sent where the caller may want it.
struct WebResponse {
  int status = 0;  // 0 when there is no response
  Text headers;    // the response's header lines
  // Collected from the Set-Cookie lines; merged with the cookies sent when merging took place.
  Text cookies;
  Bytes body;        // empty when there is none or the request failed
  Text sentHeaders;  // the completed and normalised block that was sent
};

// Sends one request on `object`. The output pointers of `request` and its own
// `requestObject` are not used; the component system is the caller's.
WebResponse SendRequest(const WebRequest& request, RequestObject& object);

using RequestObjectFactory = std::function<std::shared_ptr<RequestObject>()>;

// The eighteen-parameter form: sends on `request.requestObject`, or else on a new object,
// writes the sent headers and merged cookies back into `request` and the outputs through
// its pointers, and returns the body. Nothing is written when no object can be had.
Bytes SendWebRequest(WebRequest& request,
                     const RequestObjectFactory& createObject = CreateRequestObject);

// The timeout of a request that names none, and so of every request to the client: its whole
// exchange ends within this.
inline constexpr int kDefaultTimeoutSeconds = 15;

}  // namespace tarnwick
