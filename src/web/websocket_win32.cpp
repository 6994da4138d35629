// The event stream on WinHTTP's WebSocket API, in asynchronous mode: a synchronous receive
// cannot be cancelled under Wine (closing its handle from another thread leaves it blocked,
// and WinHttpWebSocketClose never returns), while closing the handle of an asynchronous one
// ends it at once with ERROR_WINHTTP_OPERATION_CANCELLED.
#include "web/websocket_win32.h"

#include <array>
#include <condition_variable>
#include <mutex>

#include "base/system_function_win32.h"
#include "text/wide_win32.h"
#include "web/size_limits.h"
#include "web/winhttp_session_win32.h"

namespace tarnwick {
namespace {

// The same deadline as a request's.
constexpr DWORD kDeadlineMilliseconds = 15000;
constexpr DWORD kCertificateErrorFlags =
    SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
    SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
// One receive gives at most 16 KB under Wine whatever the buffer; a message is the pieces
// up to the one of a message type.
constexpr std::size_t kReceiveBytes = 16 * 1024;

// What the callback and the owner share. WinHTTP calls back on threads of its own, also
// after the owner has closed its handles: the state keeps itself alive until the last
// handle that names it has said it is closing.
struct Connection {
  enum class Step { kWaiting, kDone, kFailed };

  std::mutex mutex;
  std::condition_variable changed;
  Step upgrade = Step::kWaiting;
  Step sending = Step::kWaiting;
  std::string sent;  // the message being sent, kept until WinHTTP is done with it
  HINTERNET socket = nullptr;
  WinHttpWebSocketFunctions functions;
  WebSocketListener* listener = nullptr;
  bool closing = false;  // the owner closes: the listener is called no more
  int listening = 0;     // calls of the listener under way
  int handles = 0;       // open handles whose context is this state
  std::shared_ptr<Connection> keepAlive;
  // Touched only by the receive in progress, one at a time.
  std::array<char, kReceiveBytes> buffer{};
  std::string message;

  void Set(Step Connection::*step, Step value) {
    {
      const std::lock_guard lock(mutex);
      this->*step = value;
    }
    changed.notify_all();
  }
  bool Wait(Step Connection::*step) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMilliseconds),
                     [&] { return this->*step != Step::kWaiting; });
    return this->*step == Step::kDone;
  }

  // Calls the listener unless the owner is closing, and never while the owner has gone.
  template <typename Call>
  void Tell(Call call) {
    {
      const std::lock_guard lock(mutex);
      if (closing || !listener) return;
      ++listening;
    }
    try {
      call(*listener);
    } catch (...) {
      // Nothing may leave a WinHTTP callback; the message is lost alone.
    }
    {
      const std::lock_guard lock(mutex);
      --listening;
    }
    changed.notify_all();
  }

  void End() {
    Tell([](WebSocketListener& l) { l.OnEnded(); });
  }

  // Asks for the next piece; the answer comes to the callback.
  void Receive() {
    {
      const std::lock_guard lock(mutex);
      if (closing) return;
    }
    if (functions.receive(socket, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                          nullptr) != NO_ERROR)
      End();
  }

  void OnRead(const WINHTTP_WEB_SOCKET_STATUS& status) {
    const std::size_t got = std::min<std::size_t>(status.dwBytesTransferred, buffer.size());
    switch (status.eBufferType) {
      case WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE:
        End();
        return;
      case WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE:
      case WINHTTP_WEB_SOCKET_BINARY_FRAGMENT_BUFFER_TYPE:
        if (message.size() + got > kMaxReplyBytes) {
          End();
          return;
        }
        message.append(buffer.data(), got);
        break;
      default:
        if (message.size() + got > kMaxReplyBytes) {
          End();
          return;
        }
        message.append(buffer.data(), got);
        Tell([this](WebSocketListener& l) { l.OnMessage(std::exchange(message, {})); });
        message.clear();
        break;
    }
    Receive();
  }

  // The last of the handles lets the state go, after this call has returned.
  void HandleClosed() {
    std::shared_ptr<Connection> last;
    {
      const std::lock_guard lock(mutex);
      if (--handles == 0) last = std::move(keepAlive);
    }
  }
};

void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  auto* connection = reinterpret_cast<Connection*>(context);
  if (!connection) return;  // the session and the connection to the server
  const bool onSocket = handle == connection->socket && handle != nullptr;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      if (!WinHttpReceiveResponse(handle, nullptr))
        connection->Set(&Connection::upgrade, Connection::Step::kFailed);
      break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      connection->Set(&Connection::upgrade, Connection::Step::kDone);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      if (onSocket && info) connection->OnRead(*static_cast<WINHTTP_WEB_SOCKET_STATUS*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
      if (onSocket) connection->Set(&Connection::sending, Connection::Step::kDone);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      if (!onSocket) {
        connection->Set(&Connection::upgrade, Connection::Step::kFailed);
      } else if (info && static_cast<WINHTTP_WEB_SOCKET_ASYNC_RESULT*>(info)->Operation ==
                             WINHTTP_WEB_SOCKET_SEND_OPERATION) {
        connection->Set(&Connection::sending, Connection::Step::kFailed);
      } else {
        // Under Wine a server that goes away, and a ping that carries data, both end the
        // receive with ERROR_WINHTTP_INVALID_SERVER_RESPONSE: either way the stream is over.
        connection->End();
      }
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      connection->HandleClosed();
      break;
  }
}

class WinHttpWebSocket final : public WebSocket {
 public:
  WinHttpWebSocket(UniqueWinHttp session, UniqueWinHttp server, UniqueWinHttp socket,
                   std::shared_ptr<Connection> connection)
      : session_(std::move(session)),
        server_(std::move(server)),
        socket_(std::move(socket)),
        connection_(std::move(connection)) {}

  ~WinHttpWebSocket() override {
    {
      const std::lock_guard lock(connection_->mutex);
      connection_->closing = true;
    }
    // Cancels the receive that waits; its callback no longer reaches the listener.
    socket_.reset();
    std::unique_lock lock(connection_->mutex);
    connection_->changed.wait(lock, [this] { return connection_->listening == 0; });
  }

  bool Send(std::string_view utf8) override {
    {
      const std::lock_guard lock(connection_->mutex);
      if (connection_->sending == Connection::Step::kWaiting && !connection_->sent.empty())
        return false;  // the last one never completed
      connection_->sent.assign(utf8);
      connection_->sending = Connection::Step::kWaiting;
    }
    if (connection_->functions.send(socket_.get(), WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
                                    connection_->sent.data(),
                                    static_cast<DWORD>(connection_->sent.size())) != NO_ERROR)
      return false;
    return connection_->Wait(&Connection::sending);
  }

 private:
  UniqueWinHttp session_;
  UniqueWinHttp server_;
  UniqueWinHttp socket_;
  std::shared_ptr<Connection> connection_;
};

// Names `connection` as the context of `handle`; the state then lives until it closes.
bool Adopt(HINTERNET handle, const std::shared_ptr<Connection>& connection) {
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(connection.get());
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
    return false;
  const std::lock_guard lock(connection->mutex);
  ++connection->handles;
  connection->keepAlive = connection;
  return true;
}

}  // namespace

WinHttpWebSocketFunctions FindWinHttpWebSocketFunctions(HMODULE winhttp) {
  WinHttpWebSocketFunctions found;
  found.completeUpgrade =
      SystemFunction<decltype(found.completeUpgrade)>(winhttp, "WinHttpWebSocketCompleteUpgrade");
  found.send = SystemFunction<decltype(found.send)>(winhttp, "WinHttpWebSocketSend");
  found.receive = SystemFunction<decltype(found.receive)>(winhttp, "WinHttpWebSocketReceive");
  return found.complete() ? found : WinHttpWebSocketFunctions{};
}

const WinHttpWebSocketFunctions& SystemWinHttpWebSocketFunctions() {
  // The rest of WinHTTP is loaded when first called, which may not have happened yet. From the
  // system's folder alone where the system can be asked to (Windows 7 with KB2533623 and
  // later), else as the loader itself finds it.
  static const UniqueLibrary winhttp = [] {
    HMODULE found = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return UniqueLibrary(found ? found : LoadLibraryW(L"winhttp.dll"));
  }();
  static const WinHttpWebSocketFunctions functions = FindWinHttpWebSocketFunctions(winhttp.get());
  return functions;
}

std::unique_ptr<WebSocket> OpenWebSocket(const WebSocketTarget& target,
                                         WebSocketListener& listener) {
  return OpenWinHttpWebSocket(SystemWinHttpWebSocketFunctions(), target, listener);
}

std::unique_ptr<WebSocket> OpenWinHttpWebSocket(const WinHttpWebSocketFunctions& functions,
                                                const WebSocketTarget& target,
                                                WebSocketListener& listener) {
  if (!functions.complete() || target.port <= 0 || target.port > 65535) return nullptr;
  UniqueWinHttp session = OpenAsyncSession(nullptr, OnStatus);
  if (!session) return nullptr;
  const DWORD deadline = kDeadlineMilliseconds;
  WinHttpSetTimeouts(session.get(), deadline, deadline, deadline, deadline);
  UniqueWinHttp server(WinHttpConnect(session.get(), WideFromText(target.host).c_str(),
                                      static_cast<INTERNET_PORT>(target.port), 0));
  if (!server) return nullptr;
  UniqueWinHttp request(WinHttpOpenRequest(server.get(), L"GET", WideFromText(target.path).c_str(),
                                           nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request) return nullptr;
  auto connection = std::make_shared<Connection>();
  connection->listener = &listener;
  connection->functions = functions;
  DWORD flags = kCertificateErrorFlags;
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  const std::wstring authorization = L"Authorization: " + WideFromText(target.authorization);
  if (!Adopt(request.get(), connection) ||
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags) ||
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                        sizeof noRedirects) ||
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0) ||
      !WinHttpAddRequestHeaders(request.get(), authorization.c_str(),
                                static_cast<DWORD>(authorization.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) ||
      !WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, reinterpret_cast<DWORD_PTR>(connection.get())) ||
      !connection->Wait(&Connection::upgrade))
    return nullptr;
  // WinHTTP completes an upgrade whatever the status, a 401 included.
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != HTTP_STATUS_SWITCH_PROTOCOLS)
    return nullptr;
  UniqueWinHttp socket(
      functions.completeUpgrade(request.get(), reinterpret_cast<DWORD_PTR>(connection.get())));
  if (!socket) return nullptr;
  {
    const std::lock_guard lock(connection->mutex);
    connection->socket = socket.get();
    ++connection->handles;
  }
  request.reset();
  auto stream = std::make_unique<WinHttpWebSocket>(std::move(session), std::move(server),
                                                   std::move(socket), connection);
  connection->Receive();
  return stream;
}

}  // namespace tarnwick
