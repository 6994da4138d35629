#include "web/request_log.h"

// The clocks come with <mutex>: <chrono> itself does not compile with code page 936 as the
// execution character set (its "\u00b5s" suffix has no character there).
#include <mutex>
#include <utility>

#include "web/address.h"

namespace tarnwick {

std::uint64_t SystemTimeNow() {
  // From 1601 to 1970 in 100 ns units.
  constexpr std::uint64_t kUnixEpochAsSystemTime = 116444736000000000ULL;
  const auto sinceUnixEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochAsSystemTime + static_cast<std::uint64_t>(sinceUnixEpoch.count() / 100);
}

void RequestLog::Record(RequestKind kind, RequestOutcome outcome) {
  const auto index = static_cast<std::size_t>(kind);
  if (index >= kRequestKinds) return;
  const std::lock_guard lock(mutex_);
  last_[index] = std::move(outcome);
}

RequestLog::Last RequestLog::LastOfEach() const {
  const std::lock_guard lock(mutex_);
  return last_;
}

WebResponse SendRecorded(RequestLog& log, RequestKind kind, const WebRequest& request,
                         RequestObject* object) {
  const auto start = std::chrono::steady_clock::now();
  WebResponse response = object ? SendRequest(request, *object) : WebResponse{};
  RequestOutcome outcome;
  outcome.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  outcome.when = SystemTimeNow();
  // The host and port alone: the address's user part holds the password on some requests.
  if (const std::optional<WebAddress> address = ParseWebAddress(request.url)) {
    outcome.host = address->host;
    outcome.port = address->port;
  }
  outcome.status = response.status;
  outcome.failure = response.status != 0 ? RequestFailure::kNone
                    : object             ? object->Failure()
                                         : RequestFailure::kOther;
  log.Record(kind, std::move(outcome));
  return response;
}

}  // namespace tarnwick
