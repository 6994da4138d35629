// The HTTP request object that SendWebRequest drives, behind an interface so that tests can
// put a recording fake in its place. Members are synchronous; a failed member returns false
// or the empty answer and leaves the object usable for the next member, until Abort.
#pragma once

#include <cstddef>
#include <memory>

#include "text/text.h"
#include "web/size_limits.h"

namespace tarnwick {

// Why an exchange left no status.
enum class RequestFailure {
  kNone,
  kTimedOut,        // its deadline passed
  kRefused,         // no connection could be made
  kSecureChannel,   // the TLS handshake failed
  kConnectionLost,  // the connection was closed or reset on the way
  kRedirect,        // a 3xx, which is never followed
  kTooLarge,        // a reply over kMaxReplyBytes
  kAborted,
  kOther,
};

class RequestObject {
 public:
  virtual ~RequestObject() = default;

  // Milliseconds for name resolution, connecting, sending and receiving. The whole exchange,
  // from its first byte sent to its last received, ends within the longest of them: a server
  // that sends a byte now and then keeps every phase alive, never the exchange.
  virtual bool SetTimeouts(int resolve, int connect, int send, int receive) = 0;
  // Setting 2 sends the requests through `server` ("host:port").
  virtual bool SetProxy(int setting, const Text& server) = 0;
  virtual bool Open(const Text& method, const Text& url, bool async) = 0;
  // Index 4: certificate errors to ignore (0x0100, 0x0200, 0x1000, 0x2000 combined);
  // index 6: accepted, but redirects are never followed: the only server the tool talks to
  // has no reason to send it elsewhere, and following one would carry the password along.
  virtual bool Option(int index, int value) = 0;
  virtual bool SetRequestHeader(const Text& name, const Text& value) = 0;
  // A text body goes on the wire as UTF-8, a byte body unchanged.
  virtual bool Send(const Text& body) = 0;
  virtual bool Send(const Bytes& body) = 0;
  // Hands the body over: a second read answers empty, so the object holds no copy of a large
  // reply until its next request.
  virtual Bytes ResponseBody() = 0;
  // The response's header lines, each "name: value", separated by CR LF.
  virtual Text GetAllResponseHeaders() = 0;
  // 0 when there is no response.
  virtual int Status() = 0;
  // Why the last exchange has no status; kNone when it has one.
  virtual RequestFailure Failure() {
    return Status() != 0 ? RequestFailure::kNone : RequestFailure::kOther;
  }
  // The status the head of a reply over kMaxReplyBytes carried, when the last exchange failed
  // as kTooLarge: the client did answer, and the status says how. 0 otherwise.
  virtual int RefusedReplyStatus() { return 0; }
  // From any thread: the exchange in flight, if any, fails at once and its connection is
  // closed, and every later member fails. For a server that is gone, or a caller that no
  // longer wants the answer.
  virtual void Abort() = 0;
};

inline constexpr int kProxySettingNamed = 2;
inline constexpr int kOptionIgnoreCertificateErrors = 4;
inline constexpr int kOptionFollowRedirects = 6;
inline constexpr int kIgnoreAllCertificateErrors = 0x3300;

// The platform's request object; null when it cannot be made.
std::shared_ptr<RequestObject> CreateRequestObject();

}  // namespace tarnwick
