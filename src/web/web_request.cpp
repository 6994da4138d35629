#include "web/web_request.h"

#include <array>
#include <cstdint>
#include <limits>

#include "base/com_scope.h"
#include "text/extract.h"
#include "web/base64.h"
#include "web/cookies.h"
#include "web/headers.h"

namespace tarnwick {
namespace {

constexpr std::array<const char*, 8> kMethodNames = {"GET",     "POST",   "HEAD",  "PUT",
                                                     "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kDefaultTimeoutMilliseconds = 15000;
constexpr int kOwnTimeouts = -1;

Text CollectSetCookies(std::string_view responseHeaders) {
  Text cookies;
  for (const Text& line : SplitText(responseHeaders, "\r\n")) {
    if (TextBefore(line, ": ") != "Set-Cookie") continue;
    const Text cookie = FindText(line, ";") != -1
                            ? TrimSpaces(TextBetween(line, "Set-Cookie:", ";"))
                            : TrimSpaces(ReplaceText(line, "Set-Cookie:"));
    cookies.append(cookie).append("; ");
  }
  return TextLeft(cookies, TextLength(cookies) - 2);
}

}  // namespace

// Seconds beyond what 32-bit milliseconds hold are clamped to the largest value rather than
// wrapped, which would turn a long timeout into a short or negative one.
int TimeoutMilliseconds(int timeoutSeconds) {
  if (timeoutSeconds < 1) return kDefaultTimeoutMilliseconds;
  const double milliseconds = static_cast<double>(timeoutSeconds) * 1000.0;
  constexpr int kLargest = std::numeric_limits<std::int32_t>::max();
  return milliseconds >= kLargest ? kLargest : static_cast<int>(milliseconds);
}

Bytes SendWebRequest(WebRequest& request) {
  return SendWebRequest(request, CreateRequestObject);
}

Bytes SendWebRequest(WebRequest&& request) {
  return SendWebRequest(request);
}

Bytes SendWebRequest(WebRequest& request, const RequestObjectFactory& createObject) {
  const bool mergeCookies = request.mergeCookies.value_or(true);
  const bool completeHeaders = request.completeHeaders.value_or(true);
  // Declared before the object so that the object is released first.
  const ComScope components = BeginCom();
  const int method = request.method < 0 || request.method > 7 ? 0 : request.method;
  const Text methodName = kMethodNames[static_cast<std::size_t>(method)];

  std::shared_ptr<RequestObject> object =
      request.requestObject ? request.requestObject : createObject();
  if (!object) return {};

  if (request.timeoutSeconds != kOwnTimeouts) {
    const int t = TimeoutMilliseconds(request.timeoutSeconds);
    object->SetTimeouts(t, t, t, t);
  }
  if (!request.proxyAddress.empty()) object->SetProxy(kProxySettingNamed, request.proxyAddress);
  object->Open(methodName, request.url, false);
  if (request.noRedirect) object->Option(kOptionFollowRedirects, 0);
  object->Option(kOptionIgnoreCertificateErrors, kIgnoreAllCertificateErrors);

  if (completeHeaders)
    request.headers = CompleteRequestHeaders(request.headers, request.url, method);
  request.headers = NormalizeHeaderBlock(request.headers);

  if (!request.proxyAddress.empty() && !request.proxyUser.empty() &&
      request.proxyMode.value_or(1) == 1) {
    const Text credential = ConcatText(request.proxyUser, ":", request.proxyPassword);
    object->SetRequestHeader("Proxy-Authorization",
                             ConcatText("Basic ", EncodeBase64(TextToBytes(credential))));
  }
  if (request.cookiesToSend) object->SetRequestHeader("Cookie", *request.cookiesToSend);
  if (FindText(request.headers, "\r\n") == -1) {
    object->SetRequestHeader(HeaderLineName(request.headers), HeaderLineValue(request.headers));
  } else {
    for (const Text& line : SplitText(request.headers, "\r\n")) {
      if (!line.empty()) object->SetRequestHeader(HeaderLineName(line), HeaderLineValue(line));
    }
  }

  if (!request.postBytes.empty()) {
    object->Send(request.postBytes);
  } else {
    object->Send(request.postText);
  }
  Bytes body = object->ResponseBody();
  const Text responseHeaders = object->GetAllResponseHeaders();
  const int status = object->Status();

  Text cookies = CollectSetCookies(responseHeaders);
  if (mergeCookies && request.cookiesToSend)
    cookies = MergeCookies(*request.cookiesToSend, cookies);

  if (request.returnedHeaders) *request.returnedHeaders = responseHeaders;
  if (request.statusCode) *request.statusCode = status;
  if (request.returnedCookies) *request.returnedCookies = cookies;
  return body;
}

}  // namespace tarnwick
