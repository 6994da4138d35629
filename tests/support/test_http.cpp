/*
 * Provides blocking HTTP over plain or TLS sockets: a listener, connections, replies, logs and
 * deliberately bad senders. A caller gets a port from Listen, takes connections with Accept and
 * wraps each in a Stream, whose constructor does the TLS handshake when given a context.
 * ReadRequest can then be called repeatedly, since bytes beyond one request stay in the stream for
 * the next. Setup failures in MakeTlsContext and Listen end the program, while connection failures
 * are returned to the caller.
 */
#include "test_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tarnwick::test_http {
namespace {

// Digits only, spaces allowed after them; nothing for anything else, so that a garbled length
// ends the connection instead of reading a wrong body.
std::optional<std::size_t> ContentLength(const Request& request) {
  const std::optional<std::string> value = HeaderValue(request, "Content-Length");
  // A request without the header counts as having no body, length 0; a header with an empty,
  // signed or too large value gives nothing.
  if (!value) return 0;
  const char* const end = value->data() + value->size();
  std::size_t length = 0;
  const auto [next, error] = std::from_chars(value->data(), end, length);
  // "12 " passes as 12, while "12x" stops at the x and is refused.
  if (error != std::errc{} || next == value->data() ||
      std::string_view(next, end).find_first_not_of(" \t") != std::string_view::npos) {
    return std::nullopt;
  }
  return length;
}

}  // namespace

void FdTraits::Close(Handle h) {
  ::close(h);
}

SslContext MakeTlsContext(const CertificateOptions& options) {
  Key key(EVP_RSA_gen(2048));
  Certificate certificate(X509_new());
  // The field counts from zero, so 2 means X.509 version 3.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  // The offsets count seconds from now: validFrom -7200 and validUntil -3600 make a certificate
  // that expired an hour ago.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), options.validFrom);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), options.validUntil);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(options.commonName.c_str()), -1,
                             -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs. Signing comes last
  // because the signature covers the fields set above.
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

Fd Listen(int& port) {
  // Close-on-exec: a child process the program starts must not keep the port open.
  Fd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int yes = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in `address` is still zero here, so the system picks a free one; getsockname then
  // reads it back for the caller.
  if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(socket.get(), 64) != 0 ||
      getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return socket;
}

Fd Accept(const Fd& listener) {
  for (;;) {
    Fd connection(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) {
      // Replies go out in several writes (handshake records, head, body); without this,
      // Nagle's algorithm and the peer's delayed acknowledgement add 40 ms to a request.
      const int on = 1;
      setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return connection;
    }
    // An interrupted call or a client that gave up early says nothing about the listener, so the
    // loop tries again.
    if (errno != EINTR && errno != ECONNABORTED) return connection;
  }
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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

Stream::Stream(Fd socket, SSL_CTX* tls) : socket_(std::move(socket)) {
  if (tls == nullptr) return;
  ssl_.reset(SSL_new(tls));
  // Blocks until the handshake ends. Without a context ok_ keeps its default of true; here a
  // failed step makes it false.
  ok_ = ssl_ && SSL_set_fd(ssl_.get(), socket_.get()) == 1 && SSL_accept(ssl_.get()) == 1;
}

Stream::~Stream() {
  // A shutdown notice makes sense only after a finished handshake. The socket is still open here,
  // because members are destroyed after this body.
  if (ssl_ && ok_) SSL_shutdown(ssl_.get());
}

bool Stream::HasBuffered() const {
  return ssl_ && SSL_pending(ssl_.get()) > 0;
}

long Stream::Read(char* buffer, std::size_t size) {
  // Acknowledge at once: a client that sends its head and body in two writes otherwise
  // waits for the delayed acknowledgement of the first before the second goes out.
  const int on = 1;
  // Linux can leave quick-acknowledge mode by itself, so it is set again before each read.
  setsockopt(socket_.get(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
  if (ssl_) return SSL_read(ssl_.get(), buffer, static_cast<int>(size));
  return recv(socket_.get(), buffer, size, 0);
}

bool Stream::Write(std::string_view data) {
  while (!data.empty()) {
    const long sent = ssl_ ? SSL_write(ssl_.get(), data.data(), static_cast<int>(data.size()))
                           : send(socket_.get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<Request> Stream::ReadRequest() {
  char buffer[16384];
  std::size_t headEnd;
  while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (pending_.size() > kMaxHeadBytes) return std::nullopt;
    const long got = Read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  Request request;
  const std::string_view head(pending_.data(), headEnd);
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.rfind(' ');
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4.
  // With one space both searches meet at the same place and the request is refused.
  if (space1 == std::string_view::npos || space2 <= space1) return std::nullopt;
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  // `at` stands on the line break before a header, so its text starts 2 further on; the last one
  // runs to the end of `head`.
  for (std::size_t at = lineEnd; at != std::string_view::npos && at < head.size();) {
    const std::size_t next = head.find("\r\n", at + 2);
    request.headers.emplace_back(head.substr(
        at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2));
    at = next;
  }
  const std::optional<std::size_t> length = ContentLength(request);
  // Checked before the rest of the body is read, so an oversized length is not buffered.
  if (!length || *length > kMaxBodyBytes) return std::nullopt;
  // Only now may pending_ change: `head` and the views cut from it point into it.
  pending_.erase(0, headEnd + 4);
  while (pending_.size() < *length) {
    const long got = Read(buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  request.body = pending_.substr(0, *length);
  pending_.erase(0, *length);
  return request;
}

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
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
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

std::string FormatResponse(int status, const std::vector<std::string>& headers,
                           std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  for (const std::string& line : headers) out += line + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

void RequestLog::Append(const Request& request, std::string_view scheme) {
  std::string record = "request ";
  if (!scheme.empty()) record += std::string(scheme) + " ";
  record += request.method + " " + request.target + "\n";
  for (const std::string& line : request.headers) record += "header " + line + "\n";
  // Hex keeps a body with line breaks or binary bytes on one line, so it cannot be mistaken for
  // another line of the record.
  record += "body " + ToHex(request.body) + "\nend\n";
  const std::lock_guard lock(mutex_);
  std::ofstream(path_, std::ios::app | std::ios::binary) << record << std::flush;
}

void LineLog::Append(std::string_view line) {
  const std::lock_guard lock(mutex_);
  std::ofstream(path_, std::ios::app | std::ios::binary) << line << '\n' << std::flush;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would index before the table. 0xA7 splits into 10
  // and 7, giving "a7".
  for (const unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

std::optional<std::string> Compress(std::string_view body, std::string_view coding) {
  // zlib's window bits: 15 plus 16 writes the gzip wrapper, 15 alone the zlib one.
  int windowBits = 0;
  if (coding == "gzip") {
    windowBits = 15 + 16;
  } else if (coding == "deflate") {
    windowBits = 15;
  } else {
    return std::nullopt;
  }
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return std::nullopt;
  // The single deflate call has to finish the stream, so the output starts at zlib's upper bound
  // with some spare and is cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(body.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding) {
  const std::string list = Lower(acceptEncoding);
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string_view item = std::string_view(list).substr(at, end - at);
    at = end + 1;
    const std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (name.starts_with(' ')) name.remove_prefix(1);
    while (name.ends_with(' ')) name.remove_suffix(1);
    // `coding` must be lower case, because the list has been lowered. The first item with that
    // name decides, and "*" does not match.
    if (name != coding) continue;
    if (semicolon == std::string_view::npos) return true;
    const std::string_view parameters = item.substr(semicolon + 1);
    const std::size_t q = parameters.find("q=");
    // For "gzip;q=0, deflate" gzip is refused, as its q is 0, and deflate accepted, as an item
    // without parameters counts as wanted.
    return q == std::string_view::npos ||
           std::atof(std::string(parameters.substr(q + 2)).c_str()) > 0;
  }
  return false;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  // The unnamed ofstream closes at the end of this statement, before the rename. Both names share
  // a directory, so rename can replace the file in one step.
  std::ofstream(temporary, std::ios::binary) << content;
  std::filesystem::rename(temporary, path);
}

bool Drip(Stream& stream, std::string_view data, int intervalMs) {
  for (const char byte : data) {
    // Each byte is its own write, and under TLS its own record; 200 bytes at 50 ms take about 10
    // seconds.
    if (!stream.Write(std::string_view(&byte, 1))) return false;
    usleep(static_cast<useconds_t>(intervalMs) * 1000);
  }
  return true;
}

bool SendEndlessReply(Stream& stream) {
  if (!stream.Write(
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"))
    return false;
  const std::string chunk(64 * 1024, 'x');
  // With no length given, the body lasts until the connection closes. The loop ends when a write
  // fails, so the function never returns true.
  while (stream.Write(chunk)) {
  }
  return false;
}

void DripTlsHandshake(const Fd& socket, int intervalMs) {
  char hello[4096];
  // Waits for the client's first bytes, whose content is not looked at; a client that leaves
  // before sending ends it here.
  if (recv(socket.get(), hello, sizeof hello, 0) <= 0) return;
  // A handshake record of the largest length: the client waits for all of it.
  const std::string record = std::string("\x16\x03\x03\xff\xff", 5) + std::string(65535, '\x02');
  for (const char byte : record) {
    if (send(socket.get(), &byte, 1, MSG_NOSIGNAL) != 1) return;
    usleep(static_cast<useconds_t>(intervalMs) * 1000);
  }
}

}  // namespace tarnwick::test_http
