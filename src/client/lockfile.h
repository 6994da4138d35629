// The client's lockfile: members separated by ":", the second the client's process ID, the
// third the API's port, the fourth its password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "client/client_state.h"
#include "text/text.h"

namespace tarnwick {

// The client writes about 60 bytes ("LeagueClient:PID:PORT:PASSWORD:https"). A few KB leave
// room for any longer password or further members it may add, and stay one small read: a
// larger file is not a lockfile, and reading it whole on the window's thread every second
// would cost memory and time for nothing.
inline constexpr std::size_t kMaxLockfileBytes = 4096;

struct LockfileRecord {
  // 0 when member 2 is not a decimal process ID; it then names no process.
  std::uint32_t processId = 0;
  ClientCredentials credentials;
};

// Empty for fewer than five members or a port that is not a decimal from 1 to 65535.
std::optional<LockfileRecord> ParseLockfileRecord(std::string_view content);
std::optional<ClientCredentials> ParseLockfile(std::string_view content);
// Digits only, no leading zero, 1 to 65535: the form the client writes.
bool IsPortNumber(std::string_view text);
// The file named "lockfile" in the folder of the executable `exePath` (UTF-8) names. A path
// whose last name is not the client's executable is taken as the lockfile's path itself.
std::string LockfilePathFor(std::string_view exePath);

}  // namespace tarnwick
