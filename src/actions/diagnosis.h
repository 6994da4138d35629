// The diagnosis the window's menu copies: what the tool saw of the system, the clients and
// its requests, as plain text. It is built from records whose fields cannot hold the client's
// password or token, a cookie, a header or a reply's body, so none can reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/discovery.h"
#include "web/request_log.h"

namespace tarnwick {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The local time of a system time (100 ns units since 1601, UTC); nothing when it has none.
using LocalTimeOf = std::function<std::optional<LocalTime>(std::uint64_t systemTime)>;

struct WindowsVersion {
  unsigned major = 0, minor = 0, build = 0;
  bool system64 = false;  // the system is 64-bit, whatever this program is
  bool elevated = false;  // this program runs with an administrator's rights
};

// A client as it was found, without its pair.
struct DiagnosedClient {
  std::uint32_t processId = 0;
  std::string imagePath{};  // UTF-8
  std::string lockfilePath{};
  std::optional<LocalTime> started{};
  PairSource source = PairSource::kNone;
  SourcesSeen seen{};
};

struct DiagnosedRequest {
  RequestKind kind = RequestKind::kProfile;
  std::string host{};
  int port = 0;
  int status = 0;
  RequestFailure failure = RequestFailure::kNone;
  std::int64_t milliseconds = 0;
  std::optional<LocalTime> when{};
};

struct Diagnosis {
  std::string version{};  // the tool's
  std::optional<LocalTime> taken{};
  WindowsVersion windows{};
  std::vector<DiagnosedClient> clients{};
  std::uint32_t followed = 0;                // the followed client's process ID; 0 when none is
  std::vector<DiagnosedRequest> requests{};  // the last of each kind, in the kinds' order
};

std::vector<DiagnosedClient> DiagnoseClients(const ClientsNow& now, const LocalTimeOf& localTime);
std::vector<DiagnosedRequest> DiagnoseRequests(const RequestLog::Last& last,
                                               const LocalTimeOf& localTime);
// The report, in UTF-8, one fact a line.
std::string DiagnosisText(const Diagnosis& diagnosis);

}  // namespace tarnwick
