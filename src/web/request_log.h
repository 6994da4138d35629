// The last request of each kind the tool made to the client, and how it ended: what the
// diagnosis in the window's menu shows. It holds the server's host and port, never the rest
// of an address (a user part, a path's query), a header or a byte of a reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "web/request_object.h"
#include "web/web_request.h"

namespace tarnwick {

enum class RequestKind {
  kProfile,
  kPracticeLobby,
  kQueueLobby,
  kQueueList,
  kEventStream,
  kBotList,
  kBots,
  kStart,
};
inline constexpr std::size_t kRequestKinds = 8;

// The system's time now, in 100 ns units since 1601 (UTC), as Windows counts.
std::uint64_t SystemTimeNow();

struct RequestOutcome {
  std::string host;
  int port = 0;
  int status = 0;  // the HTTP status; 0 when there was none
  RequestFailure failure = RequestFailure::kNone;
  std::int64_t milliseconds = 0;  // from the start of the request to its end
  std::uint64_t when = 0;         // its end, as SystemTimeNow counts
};

class RequestLog {
 public:
  using Last = std::array<std::optional<RequestOutcome>, kRequestKinds>;
  // From any thread.
  void Record(RequestKind kind, RequestOutcome outcome);
  Last LastOfEach() const;

 private:
  mutable std::mutex mutex_;
  Last last_;
};

// SendRequest on `object` (nothing is sent without one), timed, with its outcome recorded in
// `log` under `kind`.
WebResponse SendRecorded(RequestLog& log, RequestKind kind, const WebRequest& request,
                         RequestObject* object);

}  // namespace tarnwick
