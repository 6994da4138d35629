// A scripted HTTP and HTTPS server on 127.0.0.1 for the tests of the request routine (and
// later a stand-in for the game client's API):
//
//   web_test_server --dir DIR
//
// It makes a throw-away self-signed certificate, listens on two free ports and writes
// "https PORT" and "http PORT" lines to DIR/server.ports once both listen. Every request is
// appended to DIR/requests.log as
//
//   request SCHEME METHOD TARGET      (SCHEME: https, http, or proxy)
//   header LINE                       (one per header, in the order received)
//   body HEX
//   end
//
// The reply is scripted by the query of the request's target (values percent-decoded,
// parameters may repeat): status=N, set-cookie=V, header=LINE, location=URL (status 302
// unless given), body=V (default "ok"), echo=1 (the request body back), delay=SECONDS
// before answering, drop=1 (close without answering). A request in absolute form
// ("GET http://host:port/path") is forwarded as a plain HTTP proxy would.
//
// The server is written on sockets and OpenSSL directly: it must record the headers in the
// order they arrive, which HTTP libraries that keep headers in a map cannot.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using SslContext = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using Ssl = std::unique_ptr<SSL, Deleter<SSL_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// One connection, plain or TLS.
class Stream {
 public:
  Stream(Socket socket, SSL_CTX* tls) : socket_(std::move(socket)) {
    if (tls == nullptr) return;
    ssl_.reset(SSL_new(tls));
    SSL_set_fd(ssl_.get(), socket_.get());
    if (SSL_accept(ssl_.get()) != 1) failed_ = true;
  }
  ~Stream() {
    if (ssl_ && !failed_) SSL_shutdown(ssl_.get());
  }
  bool ok() const { return !failed_; }
  long Read(char* buffer, std::size_t size) {
    if (ssl_) return SSL_read(ssl_.get(), buffer, static_cast<int>(size));
    return recv(socket_.get(), buffer, size, 0);
  }
  bool Write(std::string_view data) {
    while (!data.empty()) {
      const long sent = ssl_ ? SSL_write(ssl_.get(), data.data(), static_cast<int>(data.size()))
                             : send(socket_.get(), data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  Socket socket_;
  Ssl ssl_;
  bool failed_ = false;
};

struct Request {
  std::string method;
  std::string target;
  std::vector<std::string> headers;
  std::string body;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> HeaderValue(const Request& request, std::string_view name) {
  for (const std::string& line : request.headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != Lower(name)) continue;
    std::size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
  }
  return std::nullopt;
}

std::optional<Request> ReadRequest(Stream& stream) {
  std::string data;
  char buffer[16384];
  std::size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHeadBytes) return std::nullopt;
    const long got = stream.Read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  Request request;
  std::string_view head(data.data(), headEnd);
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space2 <= space1) return std::nullopt;
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  for (std::size_t at = lineEnd; at != std::string_view::npos && at < head.size();) {
    const std::size_t next = head.find("\r\n", at + 2);
    request.headers.emplace_back(head.substr(
        at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2));
    at = next;
  }
  std::size_t length = 0;
  if (const auto value = HeaderValue(request, "Content-Length")) length = std::stoul(*value);
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < length) {
    const long got = stream.Read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  request.body.resize(length);
  return request;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> QueryOf(std::string_view target) {
  std::vector<std::pair<std::string, std::string>> parameters;
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return parameters;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    parameters.emplace_back(
        PercentDecode(pair.substr(0, equals)),
        equals == std::string_view::npos ? "" : PercentDecode(pair.substr(equals + 1)));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return parameters;
}

class RequestLog {
 public:
  explicit RequestLog(std::filesystem::path path) : path_(std::move(path)) {}
  void Append(std::string_view scheme, const Request& request) {
    std::string record =
        "request " + std::string(scheme) + " " + request.method + " " + request.target + "\n";
    for (const std::string& line : request.headers) record += "header " + line + "\n";
    record += "body ";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char c : request.body) {
      record += kHex[c >> 4];
      record += kHex[c & 15];
    }
    record += "\nend\n";
    const std::lock_guard lock(mutex_);
    std::ofstream(path_, std::ios::app | std::ios::binary) << record << std::flush;
  }

 private:
  std::mutex mutex_;
  std::filesystem::path path_;
};

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string Response(int status, const std::vector<std::string>& headers, std::string_view body,
                     bool headOnly) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
  for (const std::string& line : headers) out += line + "\r\n";
  out += "\r\n";
  if (!headOnly) out += body;
  return out;
}

std::optional<Socket> ConnectTo(const std::string& host, int port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) !=
          1 ||
      connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  return socket;
}

// Forwards an absolute-form request to its origin and relays the whole answer.
void Forward(Stream& client, const Request& request) {
  std::string_view rest = std::string_view(request.target).substr(std::strlen("http://"));
  const std::size_t slash = rest.find('/');
  const std::string authority(rest.substr(0, slash));
  const std::string path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const std::size_t colon = authority.rfind(':');
  const std::string host = authority.substr(0, colon);
  const int port = colon == std::string::npos ? 80 : std::stoi(authority.substr(colon + 1));
  std::optional<Socket> origin = ConnectTo(host, port);
  if (!origin) {
    client.Write(Response(502, {}, "bad gateway", false));
    return;
  }
  std::string out = request.method + " " + path + " HTTP/1.1\r\n";
  for (const std::string& line : request.headers) {
    const std::string name = Lower(line.substr(0, line.find(':')));
    if (name == "proxy-authorization" || name == "proxy-connection" || name == "connection")
      continue;
    out += line + "\r\n";
  }
  out += "Connection: close\r\n\r\n" + request.body;
  Stream upstream(std::move(*origin), nullptr);
  if (!upstream.Write(out)) return;
  char buffer[16384];
  for (long got; (got = upstream.Read(buffer, sizeof buffer)) > 0;) {
    if (!client.Write(std::string_view(buffer, static_cast<std::size_t>(got)))) return;
  }
}

void Serve(Stream stream, std::string_view scheme, RequestLog& log) {
  if (!stream.ok()) return;
  const std::optional<Request> request = ReadRequest(stream);
  if (!request) return;
  if (request->target.starts_with("http://")) {
    log.Append("proxy", *request);
    Forward(stream, *request);
    return;
  }
  log.Append(scheme, *request);
  int status = 0;
  std::vector<std::string> headers;
  std::string body = "ok";
  for (const auto& [name, value] : QueryOf(request->target)) {
    if (name == "status") status = std::stoi(value);
    if (name == "set-cookie") headers.push_back("Set-Cookie: " + value);
    if (name == "header") headers.push_back(value);
    if (name == "location") {
      headers.push_back("Location: " + value);
      if (status == 0) status = 302;
    }
    if (name == "body") body = value;
    if (name == "echo") body = request->body;
    if (name == "delay") sleep(static_cast<unsigned>(std::stoi(value)));
    if (name == "drop") return;
  }
  stream.Write(Response(status == 0 ? 200 : status, headers, body, request->method == "HEAD"));
}

Socket Listen(int& port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM, 0));
  const int yes = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(socket.get(), 64) != 0 ||
      getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return socket;
}

// Self-signed, already expired and made out to another name, so that a client reaches the
// server only when it ignores an unknown issuer, a name mismatch and an invalid date.
SslContext MakeTlsContext() {
  Key key(EVP_RSA_gen(2048));
  Certificate certificate(X509_new());
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -2 * 24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), -1 * 24 * 3600);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("test-server.invalid"), -1, -1,
                             0);
  X509_set_issuer_name(certificate.get(), name);
  X509_sign(certificate.get(), key.get(), EVP_sha256());
  SslContext context(SSL_CTX_new(TLS_server_method()));
  if (!context || SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
    ERR_print_errors_fp(stderr);
    std::exit(1);
  }
  return context;
}

void AcceptLoop(Socket listener, SSL_CTX* tls, std::string_view scheme, RequestLog& log) {
  for (;;) {
    Socket connection(accept(listener.get(), nullptr, nullptr));
    if (connection.get() < 0) continue;
    std::thread([connection = std::move(connection), tls, scheme, &log]() mutable {
      // A malformed request (a bad number in it) ends its own connection, not the server.
      try {
        Serve(Stream(std::move(connection), tls), scheme, log);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "request failed: %s\n", error.what());
      }
    }).detach();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--dir") {
    std::fprintf(stderr, "usage: %s --dir DIR\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path dir = argv[2];
  std::filesystem::create_directories(dir);
  static RequestLog log(dir / "requests.log");
  static SslContext tls = MakeTlsContext();
  int httpsPort = 0;
  int httpPort = 0;
  Socket httpsListener = Listen(httpsPort);
  Socket httpListener = Listen(httpPort);
  {
    std::ofstream(dir / "server.ports.tmp")
        << "https " << httpsPort << "\nhttp " << httpPort << "\n";
    std::filesystem::rename(dir / "server.ports.tmp", dir / "server.ports");
  }
  std::thread https(AcceptLoop, std::move(httpsListener), tls.get(), "https", std::ref(log));
  AcceptLoop(std::move(httpListener), nullptr, "http", log);
  https.join();
}
