// The request object on the flat WinHTTP API. The platform's scriptable request object
// would do, but under Wine it cannot be told to ignore certificate errors, and the client's
// API is served over HTTPS with a self-signed certificate.
#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "text/codepage.h"
#include "text/wide_win32.h"
#include "web/address.h"
#include "web/request_object.h"
#include "web/unique_winhttp_win32.h"

namespace tarnwick {
namespace {

constexpr int kProxySettingDefault = 0;
constexpr int kProxySettingDirect = 1;
constexpr DWORD kCertificateErrorFlags =
    SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
    SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The codings of an Accept-Encoding value that this request can decode, in their order with
// their parameters; empty when none is left. A server may answer in any coding offered, and
// one that is not decoded reaches the caller as bytes it cannot read.
Text DecodableCodings(std::string_view acceptEncoding, bool decompresses) {
  Text kept;
  for (const Text& item : SplitText(acceptEncoding, ",")) {
    const Text coding = ToLowerCase(TrimSpaces(std::string_view(item).substr(0, item.find(';'))));
    if (coding == "identity" || (decompresses && (coding == "gzip" || coding == "deflate")))
      kept.append(kept.empty() ? "" : ", ").append(TrimSpaces(item));
  }
  return kept;
}

// The raw block starts with the status line and ends with an empty line; callers get the
// header lines alone, each ended by CR LF.
Text HeaderLinesOf(std::wstring_view raw) {
  const std::size_t firstBreak = raw.find(L"\r\n");
  if (firstBreak == std::wstring_view::npos) return {};
  std::wstring_view lines = raw.substr(firstBreak + 2);
  while (lines.ends_with(L"\r\n\r\n")) lines.remove_suffix(2);
  if (lines == L"\r\n") return {};
  return TextFromWide(lines);
}

class WinHttpRequestObject final : public RequestObject {
 public:
  explicit WinHttpRequestObject(UniqueWinHttp session) : session_(std::move(session)) {}

  bool SetTimeouts(int resolve, int connect, int send, int receive) override {
    const std::array<int, 4> timeouts = {resolve, connect, send, receive};
    for (const int t : timeouts) {
      if (t < -1) return false;
    }
    timeouts_ = timeouts;
    return true;
  }

  bool SetProxy(int setting, const Text& server) override {
    // Takes effect at the next Open.
    if (setting == kProxySettingDefault || setting == kProxySettingDirect) {
      proxy_.clear();
      return true;
    }
    if (setting != kProxySettingNamed || server.empty() || HasLineBreak(server)) return false;
    proxy_ = WideFromText(server);
    return true;
  }

  bool Open(const Text& method, const Text& url, bool async) override {
    ClearResponse();
    request_.reset();
    sent_ = false;
    const std::optional<WebAddress> address = ParseWebAddress(url);
    if (async || !address || method.empty() || HasLineBreak(method)) {
      connect_.reset();
      return false;
    }
    // A later request to the same server without a proxy keeps the session and its
    // connection handle, so the connection stays alive between requests.
    const std::wstring host = WideFromText(address->host);
    const bool sameServer = connect_ && proxy_.empty() && !proxySession_ &&
                            host == connectedHost_ && address->port == connectedPort_;
    if (!sameServer) {
      connect_.reset();
      // The proxy is a property of the session: a proxy option on the request handle is not
      // honoured everywhere (Wine ignores it), so a named proxy gets a session of its own.
      proxySession_.reset();
      if (!proxy_.empty()) {
        proxySession_.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy_.c_str(),
                                        WINHTTP_NO_PROXY_BYPASS, 0));
        if (!proxySession_) return false;
      }
      HINTERNET session = proxySession_ ? proxySession_.get() : session_.get();
      connect_.reset(
          WinHttpConnect(session, host.c_str(), static_cast<INTERNET_PORT>(address->port), 0));
      if (!connect_) return false;
      connectedHost_ = host;
      connectedPort_ = address->port;
    }
    // The user part of the address is dropped here: it is never sent on its own.
    request_.reset(WinHttpOpenRequest(connect_.get(), WideFromText(method).c_str(),
                                      WideFromText(address->pathAndQuery).c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      address->secure ? WINHTTP_FLAG_SECURE : 0));
    secure_ = address->secure;
    if (!request_) return false;
    // Not every WinHTTP decodes compressed replies (Windows 8.1 and later do); where this is
    // refused, SetRequestHeader offers the server no coding that would come back undecoded.
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
    decompresses_ = WinHttpSetOption(request_.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression,
                                     sizeof decompression) != FALSE;
    return true;
  }

  bool Option(int index, int value) override {
    if (index == kOptionIgnoreCertificateErrors) {
      ignoredCertificateErrors_ = static_cast<DWORD>(value) & kCertificateErrorFlags;
      return true;
    }
    if (index == kOptionFollowRedirects) {
      followRedirects_ = value != 0;
      return true;
    }
    return false;
  }

  // A name or value with a line break would smuggle further headers into the request.
  bool SetRequestHeader(const Text& name, const Text& value) override {
    if (!request_ || sent_ || name.empty() || HasLineBreak(name) || HasLineBreak(value)) {
      return false;
    }
    Text sent = value;
    if (ToLowerCase(name) == "accept-encoding") {
      sent = DecodableCodings(value, decompresses_);
      if (sent.empty()) return false;
    }
    const std::wstring line = WideFromText(ConcatText(name, ": ", sent));
    return WinHttpAddRequestHeaders(request_.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) != FALSE;
  }

  bool Send(const Text& body) override {
    const Text utf8 = AnsiToUtf8(body);
    return SendBody(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
  }

  bool Send(const Bytes& body) override { return SendBody(body); }

  Bytes ResponseBody() override { return body_; }
  Text GetAllResponseHeaders() override { return headers_; }
  int Status() override { return status_; }

 private:
  void ClearResponse() {
    body_.clear();
    headers_.clear();
    status_ = 0;
  }

  bool ApplySettings() {
    HINTERNET request = request_.get();
    if (timeouts_) {
      if (!WinHttpSetTimeouts(request, (*timeouts_)[0], (*timeouts_)[1], (*timeouts_)[2],
                              (*timeouts_)[3])) {
        return false;
      }
      // The wait for the response's head has a timeout of its own, which Wine does not
      // derive from the receive timeout; the receive timeout is meant to cover it.
      DWORD receive = static_cast<DWORD>((*timeouts_)[3]);
      if (!WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receive,
                            sizeof receive)) {
        return false;
      }
    }
    if (!followRedirects_) {
      DWORD feature = WINHTTP_DISABLE_REDIRECTS;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature)) {
        return false;
      }
    }
    if (secure_ && ignoredCertificateErrors_ != 0) {
      DWORD flags = ignoredCertificateErrors_;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return false;
      }
    }
    return true;
  }

  // All or nothing: a request that fails part-way leaves no status, headers or body.
  bool SendBody(std::span<const std::uint8_t> body) {
    ClearResponse();
    if (!request_ || sent_ || body.size() > MAXDWORD) return false;
    sent_ = true;
    if (!ApplySettings()) return false;
    const auto length = static_cast<DWORD>(body.size());
    void* data = length == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<std::uint8_t*>(body.data());
    if (!WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length,
                            0) ||
        !WinHttpReceiveResponse(request_.get(), nullptr)) {
      return false;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return false;
    }
    std::optional<Text> headers = QueryHeaderLines();
    std::optional<Bytes> responseBody = ReadBody();
    if (!headers || !responseBody) return false;
    status_ = static_cast<int>(status);
    headers_ = std::move(*headers);
    body_ = std::move(*responseBody);
    return true;
  }

  std::optional<Text> QueryHeaderLines() {
    DWORD size = 0;
    WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                        WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                             WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    raw.resize(size / sizeof(wchar_t));
    return HeaderLinesOf(raw);
  }

  std::optional<Bytes> ReadBody() {
    Bytes body;
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request_.get(), &available)) return std::nullopt;
      if (available == 0) return body;
      const std::size_t offset = body.size();
      body.resize(offset + available);
      DWORD read = 0;
      if (!WinHttpReadData(request_.get(), body.data() + offset, available, &read)) {
        return std::nullopt;
      }
      body.resize(offset + read);
      if (read == 0) return body;
    }
  }

  UniqueWinHttp session_;
  UniqueWinHttp proxySession_;
  UniqueWinHttp connect_;
  std::wstring connectedHost_;
  int connectedPort_ = 0;
  UniqueWinHttp request_;
  bool secure_ = false;
  bool decompresses_ = false;
  bool sent_ = false;
  std::optional<std::array<int, 4>> timeouts_;
  std::wstring proxy_;
  DWORD ignoredCertificateErrors_ = 0;
  bool followRedirects_ = true;
  Bytes body_;
  Text headers_;
  int status_ = 0;
};

}  // namespace

// No proxy unless one is named: the tool talks to 127.0.0.1, and a proxy picked up from the
// environment or the system settings would only stand in the way.
std::shared_ptr<RequestObject> CreateRequestObject() {
  UniqueWinHttp session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return nullptr;
  return std::make_shared<WinHttpRequestObject>(std::move(session));
}

}  // namespace tarnwick
