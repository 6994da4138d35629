// The request object on the flat WinHTTP API. The platform's scriptable request object
// would do, but under Wine it cannot be told to ignore certificate errors, and the client's
// API is served over HTTPS with a self-signed certificate.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/wait_lock.h"
#include "text/codepage.h"
#include "text/wide_win32.h"
#include "web/address.h"
#include "web/request_object.h"
#include "web/unique_winhttp_win32.h"
#include "web/winhttp_session_win32.h"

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

// Without SetTimeouts the exchange still ends: WinHTTP's own phase timeouts restart with
// every byte, so a server that drips would hold the request for as long as it drips.
constexpr int kOwnDeadlineMilliseconds = 60000;
// What one read asks for; the body grows by what came, up to kMaxReplyBytes.
constexpr DWORD kReadChunk = 64 * 1024;

// One request handle's asynchronous exchange. WinHTTP calls back on threads of its own; the
// caller waits here for each step, until the exchange's deadline at most. The state outlives
// the caller's wait: an abandoned request is closed, and WinHTTP may still write into its
// buffers and call back until it announces the handle's closing (under Wine that is only once
// the server answers or a phase times out), so the exchange keeps itself alive until then.
class Exchange {
 public:
  enum class Step { kNone, kSent, kHeaders, kData, kRead, kFailed };

  static std::shared_ptr<Exchange> Start(HINTERNET request, Bytes body) {
    auto exchange = std::make_shared<Exchange>();
    exchange->body = std::move(body);
    exchange->self_ = exchange;
    auto context = reinterpret_cast<DWORD_PTR>(exchange.get());
    if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
      exchange->self_.reset();
      return nullptr;
    }
    return exchange;
  }

  static void CALLBACK Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length) {
    if (context == 0) return;
    auto* exchange = reinterpret_cast<Exchange*>(context);
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
      std::shared_ptr<Exchange> last;
      {
        const std::lock_guard lock(exchange->lock_);
        last = std::move(exchange->self_);
      }
      return;  // `last` may free the exchange here, after its lock is released
    }
    Step step = Step::kNone;
    DWORD count = 0;
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        step = Step::kSent;
        break;
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        step = Step::kHeaders;
        break;
      case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        step = Step::kData;
        count = info && length >= sizeof(DWORD) ? *static_cast<DWORD*>(info) : 0;
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        step = Step::kRead;
        count = length;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        step = Step::kFailed;
        count = info && length >= sizeof(WINHTTP_ASYNC_RESULT)
                    ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError
                    : 0;
        break;
      default:
        return;
    }
    {
      const std::lock_guard lock(exchange->lock_);
      exchange->step_ = step;
      exchange->count_ = count;
    }
    exchange->lock_.WakeAll();
  }

  // Starts a step with `call` and waits for its completion: the count it brought, or nothing
  // when it failed, the deadline passed or the exchange was aborted; `failure` then says which.
  template <typename Call>
  std::optional<DWORD> Await(Step expected, std::chrono::steady_clock::time_point deadline,
                             const std::atomic<bool>& aborted, Call call) {
    {
      const std::lock_guard lock(lock_);
      step_ = Step::kNone;
    }
    if (!call()) {
      failure = FailureOf(GetLastError());
      return std::nullopt;
    }
    const std::lock_guard lock(lock_);
    while (step_ == Step::kNone && !aborted.load()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure = RequestFailure::kTimedOut;
        return std::nullopt;
      }
      // A wait that ends by its timeout is seen by the deadline on the next turn.
      lock_.Wait(static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    }
    if (aborted.load()) failure = RequestFailure::kAborted;
    if (aborted.load() || step_ != expected) {
      if (step_ == Step::kFailed) failure = FailureOf(count_);
      return std::nullopt;
    }
    return count_;
  }

  static RequestFailure FailureOf(DWORD error) {
    switch (error) {
      case ERROR_WINHTTP_TIMEOUT:
        return RequestFailure::kTimedOut;
      case ERROR_WINHTTP_CANNOT_CONNECT:
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return RequestFailure::kRefused;
      case ERROR_WINHTTP_SECURE_FAILURE:
      case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      case ERROR_WINHTTP_SECURE_INVALID_CERT:
        return RequestFailure::kSecureChannel;
      case ERROR_WINHTTP_CONNECTION_ERROR:
      case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return RequestFailure::kConnectionLost;
      case ERROR_WINHTTP_OPERATION_CANCELLED:
        return RequestFailure::kAborted;
      default:
        return RequestFailure::kOther;
    }
  }

  void Wake() {
    { const std::lock_guard lock(lock_); }
    lock_.WakeAll();
  }

  Bytes body;  // what is sent, owned here until WinHTTP is done with it
  RequestFailure failure = RequestFailure::kOther;  // of the step that failed
  std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(kReadChunk);

 private:
  WaitLock lock_;
  Step step_ = Step::kNone;
  DWORD count_ = 0;
  std::shared_ptr<Exchange> self_;
};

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
    if (aborted_) return false;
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
        proxySession_ = OpenSession(proxy_.c_str());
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
    if (index == kOptionFollowRedirects) return true;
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

  Bytes ResponseBody() override { return std::exchange(body_, {}); }
  Text GetAllResponseHeaders() override { return headers_; }
  int Status() override { return status_; }
  RequestFailure Failure() override { return status_ != 0 ? RequestFailure::kNone : failure_; }
  int RefusedReplyStatus() override {
    return Failure() == RequestFailure::kTooLarge ? refusedStatus_ : 0;
  }

  void Abort() override {
    aborted_ = true;
    const std::lock_guard lock(exchangeMutex_);
    if (exchange_) exchange_->Wake();
  }

  // Asynchronous, so that a request can be given up at its deadline: a synchronous WinHTTP
  // call, under Wine, returns only when the server lets it, whatever closes its handle.
  static UniqueWinHttp OpenSession(const wchar_t* proxy) {
    return OpenAsyncSession(proxy, &Exchange::Callback);
  }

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
    // Never followed, whatever Option asked: a redirect would take the request, its password
    // and the kept-alive connection to another server. The policy is not known to every
    // WinHTTP; the disabled feature is, and a 3xx that still comes back fails the request.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature)) {
      return false;
    }
    if (secure_ && ignoredCertificateErrors_ != 0) {
      DWORD flags = ignoredCertificateErrors_;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return false;
      }
    }
    return true;
  }

  // All or nothing: a request that fails part-way leaves no status, headers or body. One that
  // fails by its deadline or Abort closes its request and its connection, so nothing of it
  // is reused.
  bool SendBody(std::span<const std::uint8_t> body) {
    ClearResponse();
    failure_ = aborted_ ? RequestFailure::kAborted : RequestFailure::kOther;
    refusedStatus_ = 0;
    if (!request_ || sent_ || body.size() > MAXDWORD || aborted_) return false;
    sent_ = true;
    if (!ApplySettings()) return false;
    const int longest =
        timeouts_ ? std::max({(*timeouts_)[0], (*timeouts_)[1], (*timeouts_)[2], (*timeouts_)[3]})
                  : kOwnDeadlineMilliseconds;
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(longest > 0 ? longest : kOwnDeadlineMilliseconds);
    std::shared_ptr<Exchange> exchange =
        Exchange::Start(request_.get(), Bytes(body.begin(), body.end()));
    if (!exchange) return false;
    {
      const std::lock_guard lock(exchangeMutex_);
      exchange_ = exchange;
    }
    const bool done = RunExchange(*exchange, deadline);
    {
      const std::lock_guard lock(exchangeMutex_);
      exchange_.reset();
    }
    if (!done) {
      request_.reset();
      connect_.reset();
      ClearResponse();
      failure_ = exchange->failure;
    }
    return done;
  }

  bool RunExchange(Exchange& exchange, std::chrono::steady_clock::time_point deadline) {
    HINTERNET request = request_.get();
    const auto length = static_cast<DWORD>(exchange.body.size());
    void* data = length == 0 ? WINHTTP_NO_REQUEST_DATA : exchange.body.data();
    using Step = Exchange::Step;
    if (!exchange.Await(Step::kSent, deadline, aborted_,
                        [&] {
                          return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data,
                                                    length, length, 0) != FALSE;
                        }) ||
        !exchange.Await(Step::kHeaders, deadline, aborted_,
                        [&] { return WinHttpReceiveResponse(request, nullptr) != FALSE; })) {
      return false;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return false;
    }
    if (status >= 300 && status < 400) {
      exchange.failure = RequestFailure::kRedirect;
      return false;
    }
    std::optional<Text> headers = QueryHeaderLines();
    if (!headers) return false;
    std::optional<Bytes> responseBody = ReadBody(exchange, deadline);
    if (!responseBody) {
      if (exchange.failure == RequestFailure::kTooLarge) refusedStatus_ = static_cast<int>(status);
      return false;
    }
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

  // Read into the exchange's own chunk, which outlives an abandoned read, and kept within
  // kMaxReplyBytes: a declared length beyond it fails before a byte is read.
  std::optional<Bytes> ReadBody(Exchange& exchange,
                                std::chrono::steady_clock::time_point deadline) {
    HINTERNET request = request_.get();
    Bytes body;
    DWORD declared = 0;
    DWORD size = sizeof declared;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &declared, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      if (declared > kMaxReplyBytes) {
        exchange.failure = RequestFailure::kTooLarge;
        return std::nullopt;
      }
      body.reserve(declared);
    }
    using Step = Exchange::Step;
    for (;;) {
      const std::optional<DWORD> available = exchange.Await(Step::kData, deadline, aborted_, [&] {
        return WinHttpQueryDataAvailable(request, nullptr) != FALSE;
      });
      if (!available) return std::nullopt;
      if (*available == 0) return body;
      const DWORD wanted = std::min<DWORD>(*available, kReadChunk);
      const std::optional<DWORD> read = exchange.Await(Step::kRead, deadline, aborted_, [&] {
        return WinHttpReadData(request, exchange.chunk.data(), wanted, nullptr) != FALSE;
      });
      if (!read || *read > wanted) return std::nullopt;
      if (*read == 0) return body;
      if (body.size() + *read > kMaxReplyBytes) {
        exchange.failure = RequestFailure::kTooLarge;
        return std::nullopt;
      }
      body.insert(body.end(), exchange.chunk.begin(), exchange.chunk.begin() + *read);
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
  Bytes body_;
  Text headers_;
  int status_ = 0;
  int refusedStatus_ = 0;  // the status of a reply refused for its size
  RequestFailure failure_ = RequestFailure::kOther;
  std::atomic<bool> aborted_ = false;
  std::mutex exchangeMutex_;  // guards exchange_, which Abort reaches from another thread
  std::shared_ptr<Exchange> exchange_;
};

}  // namespace

// No proxy unless one is named: the tool talks to 127.0.0.1, and a proxy picked up from the
// environment or the system settings would only stand in the way.
std::shared_ptr<RequestObject> CreateRequestObject() {
  UniqueWinHttp session = WinHttpRequestObject::OpenSession(nullptr);
  if (!session) return nullptr;
  return std::make_shared<WinHttpRequestObject>(std::move(session));
}

}  // namespace tarnwick
