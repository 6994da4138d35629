// The HTTP and HTTPS plumbing the native test programs share: socket and OpenSSL owners, a
// throw-away self-signed certificate, a listener on 127.0.0.1, one request at a time from a
// plain or TLS connection, replies and the request log.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unique_resource.h"

namespace tarnwick::test_http {

inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

struct FdTraits {
  using Handle = int;
  static Handle Empty() { return -1; }
  static bool IsEmpty(Handle h) { return h < 0; }
  static void Close(Handle h);
};
using Fd = UniqueResource<FdTraits>;

using SslContext = UniqueNullable<SSL_CTX*, SSL_CTX_free>;
using Ssl = UniqueNullable<SSL*, SSL_free>;
using Key = UniqueNullable<EVP_PKEY*, EVP_PKEY_free>;
using Certificate = UniqueNullable<X509*, X509_free>;

// Validity in seconds from now; negative values lie in the past.
struct CertificateOptions {
  std::string commonName;
  long validFrom = 0;
  long validUntil = 0;
};

// A server context with a new self-signed certificate; ends the program when OpenSSL fails.
SslContext MakeTlsContext(const CertificateOptions& certificate);

// Listens on 127.0.0.1 on a free port, which it stores in `port`; ends the program on failure.
Fd Listen(int& port);
// The next connection; empty once the listener fails or is shut down.
Fd Accept(const Fd& listener);

struct Request {
  std::string method;
  std::string target;
  std::vector<std::string> headers;  // whole lines, in the order received
  std::string body;
};

std::string Lower(std::string_view text);
// The value of the first header called `name` (any case), leading spaces removed.
std::optional<std::string> HeaderValue(const Request& request, std::string_view name);

// One accepted connection, TLS when a context is given.
class Stream {
 public:
  Stream(Fd socket, SSL_CTX* tls);
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream();

  bool ok() const { return ok_; }
  int Socket() const { return socket_.get(); }
  // Bytes already received and decrypted that no Read has taken yet.
  bool HasBuffered() const;
  // The TLS version the connection negotiated ("TLSv1.2"); empty without TLS.
  std::string TlsVersion() const;
  long Read(char* buffer, std::size_t size);
  bool Write(std::string_view data);
  // The next request of the connection; nothing at its end, on a malformed request, or when
  // the head or body is larger than the limits above.
  std::optional<Request> ReadRequest();

 private:
  Fd socket_;
  Ssl ssl_;
  bool ok_ = true;
  std::string pending_;  // read beyond the last request
};

const char* Reason(int status);
// The status line, `headers` as given, a blank line and `body`.
std::string FormatResponse(int status, const std::vector<std::string>& headers,
                           std::string_view body);

// Appends each request to a file as "request [SCHEME ]METHOD TARGET", one "header LINE" per
// header, "body HEX" and "end"; safe to use from several threads.
class RequestLog {
 public:
  explicit RequestLog(std::filesystem::path path) : path_(std::move(path)) {}
  void Append(const Request& request, std::string_view scheme = {});
  const std::filesystem::path& path() const { return path_; }

 private:
  std::mutex mutex_;
  const std::filesystem::path path_;
};

// Appends one line at a time to a file; safe to use from several threads.
class LineLog {
 public:
  explicit LineLog(std::filesystem::path path) : path_(std::move(path)) {}
  void Append(std::string_view line);

 private:
  std::mutex mutex_;
  const std::filesystem::path path_;
};

// Two lowercase hex digits a byte.
std::string ToHex(std::string_view bytes);

// `body` compressed as a Content-Encoding names it, "gzip" or "deflate" (the zlib format);
// nothing for another coding.
std::optional<std::string> Compress(std::string_view body, std::string_view coding);
// Whether an Accept-Encoding value lists `coding` with a quality above zero.
bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding);

// Hostile replies: `data` one byte every `intervalMs`; a head with no length and then bytes
// without end; a TLS handshake that never completes, a byte of a record every `intervalMs`.
// Each ends when the client goes away, false then.
bool Drip(Stream& stream, std::string_view data, int intervalMs);
bool SendEndlessReply(Stream& stream);
void DripTlsHandshake(const Fd& socket, int intervalMs);

// Writes PATH.tmp and renames it into place, so that a reader never sees half a file.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace tarnwick::test_http
