// A scripted HTTP and HTTPS server on 127.0.0.1 for the tests of the request routine (and
// later a stand-in for the game client's API):
//
//   web_test_server --dir DIR
//
// It makes a throw-away self-signed certificate, listens on two free ports and writes
// "https PORT", "http PORT" and "drip-tls PORT" lines to DIR/server.ports once all listen;
// the last answers every connection with a TLS handshake that drips a byte a second. Every request
// is appended to DIR/requests.log as
//
//   request SCHEME METHOD TARGET      (SCHEME: https, http, or proxy)
//   header LINE                       (one per header, in the order received; over TLS
//                                     then "x-tls-version: TLSv1.2", the version negotiated)
//   body HEX
//   end
//
// The reply is scripted by the query of the request's target (values percent-decoded,
// parameters may repeat): status=N, set-cookie=V, header=LINE, location=URL (status 302
// unless given), body=V (default "ok"), echo=1 (the request body back), delay=SECONDS
// before answering, drop=1 (close without answering), compress=gzip|deflate (the body
// compressed, with its Content-Encoding header, whatever the request accepts), size=N (a
// body of N bytes), drip-head=MS or drip-body=MS (that part of the reply one byte every MS
// milliseconds), endless=1 (a reply without length that never ends). A request in
// absolute form
// ("GET http://host:port/path") is forwarded as a plain HTTP proxy would.
//
// The server is written on sockets and OpenSSL directly (tests/support/test_http.h): it must
// record the headers in the order they arrive, which HTTP libraries that keep headers in a map
// cannot.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "test_http.h"

namespace tarnwick {
namespace {

using test_http::Fd;
using test_http::Request;
using test_http::RequestLog;
using test_http::Stream;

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

std::string Response(int status, std::vector<std::string> headers, std::string_view body,
                     bool headOnly) {
  headers.insert(headers.begin(),
                 {"Content-Length: " + std::to_string(body.size()), "Connection: close"});
  return test_http::FormatResponse(status, headers, headOnly ? std::string_view() : body);
}

std::optional<Fd> ConnectTo(const std::string& host, int port) {
  Fd socket(::socket(AF_INET, SOCK_STREAM, 0));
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
  std::optional<Fd> origin = ConnectTo(host, port);
  if (!origin) {
    client.Write(Response(502, {}, "bad gateway", false));
    return;
  }
  std::string out = request.method + " " + path + " HTTP/1.1\r\n";
  for (const std::string& line : request.headers) {
    const std::string name = test_http::Lower(line.substr(0, line.find(':')));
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

void Serve(Fd connection, SSL_CTX* tls, std::string_view scheme, RequestLog& log) {
  Stream stream(std::move(connection), tls);
  if (!stream.ok()) return;
  std::optional<Request> request = stream.ReadRequest();
  if (!request) return;
  if (request->target.starts_with("http://")) {
    log.Append(*request, "proxy");
    Forward(stream, *request);
    return;
  }
  Request logged = *request;
  // The version TLS negotiated, logged as a header line the client did not send.
  if (const std::string tls = stream.TlsVersion(); !tls.empty())
    logged.headers.push_back("x-tls-version: " + tls);
  log.Append(logged, scheme);
  int status = 0;
  std::vector<std::string> headers;
  std::string body = "ok";
  std::string coding;
  int dripHeadMs = 0;
  int dripBodyMs = 0;
  for (const auto& [name, value] : QueryOf(request->target)) {
    if (name == "size") body.assign(std::stoul(value), 'x');
    if (name == "drip-head") dripHeadMs = std::stoi(value);
    if (name == "drip-body") dripBodyMs = std::stoi(value);
    if (name == "endless") {
      test_http::SendEndlessReply(stream);
      return;
    }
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
    if (name == "compress") coding = value;
  }
  if (!coding.empty()) {
    const std::optional<std::string> compressed = test_http::Compress(body, coding);
    if (!compressed) {
      std::fprintf(stderr, "cannot compress as %s\n", coding.c_str());
      return;
    }
    body = *compressed;
    headers.push_back("Content-Encoding: " + coding);
  }
  const std::string reply =
      Response(status == 0 ? 200 : status, headers, body, request->method == "HEAD");
  const std::size_t headLength = reply.find("\r\n\r\n") + 4;
  if (dripHeadMs > 0) {
    test_http::Drip(stream, reply, dripHeadMs);
  } else if (dripBodyMs > 0) {
    if (stream.Write(std::string_view(reply).substr(0, headLength)))
      test_http::Drip(stream, std::string_view(reply).substr(headLength), dripBodyMs);
  } else {
    stream.Write(reply);
  }
}

void AcceptLoop(Fd listener, SSL_CTX* tls, std::string_view scheme, RequestLog& log) {
  for (;;) {
    Fd connection = test_http::Accept(listener);
    if (!connection) continue;
    std::thread([connection = std::move(connection), tls, scheme, &log]() mutable {
      // A malformed request (a bad number in it) ends its own connection, not the server.
      try {
        Serve(std::move(connection), tls, scheme, log);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "request failed: %s\n", error.what());
      }
    }).detach();
  }
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
  using namespace tarnwick;
  if (argc != 3 || std::string_view(argv[1]) != "--dir") {
    std::fprintf(stderr, "usage: %s --dir DIR\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path dir = argv[2];
  std::filesystem::create_directories(dir);
  static RequestLog log(dir / "requests.log");
  // Self-signed, already expired and made out to another name, so that a client reaches the
  // server only when it ignores an unknown issuer, a name mismatch and an invalid date.
  static test_http::SslContext tls = test_http::MakeTlsContext(
      {.commonName = "test-server.invalid", .validFrom = -2 * 24 * 3600, .validUntil = -24 * 3600});
  int httpsPort = 0;
  int httpPort = 0;
  int dripTlsPort = 0;
  Fd httpsListener = test_http::Listen(httpsPort);
  Fd httpListener = test_http::Listen(httpPort);
  Fd dripTlsListener = test_http::Listen(dripTlsPort);
  test_http::WriteFileAtomically(dir / "server.ports", "https " + std::to_string(httpsPort) +
                                                           "\nhttp " + std::to_string(httpPort) +
                                                           "\ndrip-tls " +
                                                           std::to_string(dripTlsPort) + "\n");
  std::thread([listener = std::move(dripTlsListener)] {
    for (;;) {
      Fd connection = test_http::Accept(listener);
      if (!connection) continue;
      std::thread([connection = std::move(connection)] {
        test_http::DripTlsHandshake(connection, 1000);
      }).detach();
    }
  }).detach();
  std::thread https(AcceptLoop, std::move(httpsListener), tls.get(), "https", std::ref(log));
  AcceptLoop(std::move(httpListener), nullptr, "http", log);
  https.join();
}
