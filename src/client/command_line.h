// The command line of the client's UI process (LeagueClientUx.exe), which names the API's port
// and password on editions that write no lockfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_state.h"

namespace tarnwick {

inline constexpr std::string_view kClientUxExeName = "LeagueClientUx.exe";

// The system bounds a command line to 32,767 UTF-16 units; in UTF-8 that is at most three bytes
// each.
inline constexpr std::size_t kMaxCommandLineUnits = 32767;
inline constexpr std::size_t kMaxCommandLineBytes = kMaxCommandLineUnits * 3;

// Splits a command line (UTF-8) into its arguments as the C runtime's start-up code does: the
// program's name ends at its closing quote or the first space or tab; after it, quotes group,
// 2n backslashes before a quote are n backslashes and the quote groups, 2n+1 are n and a
// quote, a doubled quote inside a group is a quote, other backslashes stand as they are. An
// unclosed group runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view line);

struct UiCommandLine {
  // --app-pid=: the LeagueClient.exe it belongs to; 0 when absent or not a process ID.
  std::uint32_t appPid = 0;
  // --install-directory=: the folder of that LeagueClient.exe (UTF-8); empty when absent.
  std::string installDirectory;
  // --app-port= and --remoting-auth-token=: nothing unless the port is a number from 1 to
  // 65535 and the token is not empty.
  std::optional<ClientCredentials> credentials;
};

// Each option is taken as a whole argument, the first of its name; the launcher's own pair
// (--riotclient-app-port=, --riotclient-auth-token=), which comes first on the same line and
// leads to another service, is never taken. A line over the bound gives nothing.
UiCommandLine ParseUiCommandLine(std::string_view utf8Line);

// Whether UI command line `line` belongs to the client `processId` whose executable is
// `exePath` (UTF-8): by its --app-pid=, or without one by its --install-directory=.
bool NamesClient(const UiCommandLine& line, std::uint32_t processId, std::string_view exePath);

// The value of the first argument (after the program's name) that starts with `option`, which
// ends in "="; nothing when there is none.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments,
                                       std::string_view option);

}  // namespace tarnwick
