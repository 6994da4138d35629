#include "web/web_request.h"

#include <array>
#include <cstdint>
#include <limits>

#include "text/extract.h"
#include "web/base64.h"
#include "web/cookies.h"
#include "web/headers.h"

namespace tarnwick {
namespace {

constexpr std::array<const char*, 8> kMethodNames = {"GET",     "POST",   "HEAD",  "PUT",
                                                     "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kDefaultTimeoutMilliseconds = kDefaultTimeoutSeconds * 1000;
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

// Milliseconds for `timeoutSeconds`, which is not -1. Seconds beyond what 32-bit milliseconds
// hold are clamped to the largest value rather than wrapped, which would turn a long timeout
// into a short or negative one.
int TimeoutMilliseconds(int timeoutSeconds) {
  if (timeoutSeconds < 1) return kDefaultTimeoutMilliseconds;
  const double milliseconds = static_cast<double>(timeoutSeconds) * 1000.0;
  constexpr int kLargest = std::numeric_limits<std::int32_t>::max();
  return milliseconds >= kLargest ? kLargest : static_cast<int>(milliseconds);
}

}  // namespace

std::string_view HttpMethodName(HttpMethod method) {
  const auto index = static_cast<std::size_t>(method);
  return index < kMethodNames.size() ? kMethodNames[index] : kMethodNames[0];
}

WebResponse SendRequest(const WebRequest& request, RequestObject& object) {
  const bool mergeCookies = request.mergeCookies.value_or(true);
  const bool completeHeaders = request.completeHeaders.value_or(true);
  const std::string_view methodName = HttpMethodName(request.method);

  if (request.timeoutSeconds != kOwnTimeouts) {
    const int t = TimeoutMilliseconds(request.timeoutSeconds);
    object.SetTimeouts(t, t, t, t);
  }
  if (!request.proxyAddress.empty()) object.SetProxy(kProxySettingNamed, request.proxyAddress);
  object.Open(Text(methodName), request.url, false);
  if (request.noRedirect) object.Option(kOptionFollowRedirects, 0);
  object.Option(kOptionIgnoreCertificateErrors, kIgnoreAllCertificateErrors);

  WebResponse response;
  response.sentHeaders = NormalizeHeaderBlock(
      completeHeaders ? CompleteRequestHeaders(request.headers, request.url, request.method)
                      : request.headers);
  const Text& headers = response.sentHeaders;

  if (!request.proxyAddress.empty() && !request.proxyUser.empty() &&
      request.proxyMode.value_or(1) == 1) {
    const Text credential = ConcatText(request.proxyUser, ":", request.proxyPassword);
    object.SetRequestHeader("Proxy-Authorization",
                            ConcatText("Basic ", EncodeBase64(TextToBytes(credential))));
  }
  if (request.cookiesToSend) object.SetRequestHeader("Cookie", *request.cookiesToSend);
  if (FindText(headers, "\r\n") == -1) {
    object.SetRequestHeader(HeaderLineName(headers), HeaderLineValue(headers));
  } else {
    for (const Text& line : SplitText(headers, "\r\n")) {
      if (!line.empty()) object.SetRequestHeader(HeaderLineName(line), HeaderLineValue(line));
    }
  }

  if (!request.postBytes.empty()) {
    object.Send(request.postBytes);
  } else {
    object.Send(request.postText);
  }
  response.body = object.ResponseBody();
  response.headers = object.GetAllResponseHeaders();
  response.status = object.Status();
  response.cookies = CollectSetCookies(response.headers);
  if (mergeCookies && request.cookiesToSend) {
    Text sent = *request.cookiesToSend;
    response.cookies = MergeCookies(sent, response.cookies);
  }
  return response;
}

Bytes SendWebRequest(WebRequest& request, const RequestObjectFactory& createObject) {
  const std::shared_ptr<RequestObject> object =
      request.requestObject ? request.requestObject : createObject();
  if (!object) return {};
  WebResponse response = SendRequest(request, *object);
  request.headers = std::move(response.sentHeaders);
  if (request.mergeCookies.value_or(true) && request.cookiesToSend)
    request.cookiesToSend = response.cookies;
  if (request.returnedHeaders) *request.returnedHeaders = std::move(response.headers);
  if (request.statusCode) *request.statusCode = response.status;
  if (request.returnedCookies) *request.returnedCookies = std::move(response.cookies);
  return std::move(response.body);
}

}  // namespace tarnwick
