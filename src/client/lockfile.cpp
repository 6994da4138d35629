#include "client/lockfile.h"

#include <vector>

#include "client/process_table.h"

namespace tarnwick {
namespace {

constexpr std::size_t kLockfileMembers = 5;
constexpr int kPortMember = 3;
constexpr int kProcessIdMember = 2;
constexpr int kPasswordMember = 4;
constexpr std::string_view kClientExeFileName = "LeagueClient.exe";

}  // namespace

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

// The port is pasted into the address and the Host header; anything but a plain number there
// ("18443@127.0.0.2", a path, a line break) would send the request, password and all,
// somewhere else.
std::optional<LockfileRecord> ParseLockfileRecord(std::string_view content) {
  // Split at every ":" byte, not by characters: the client writes the file in ASCII, not in
  // code page 936, and no byte before a ":" may take it into a character of its own. As the
  // text model splits, a ":" at the very end gives no empty last member.
  std::vector<std::string_view> members;
  for (std::string_view rest = content; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    members.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (members.size() < kLockfileMembers) return std::nullopt;
  const std::string_view port = members[kPortMember - 1];
  if (!IsPortNumber(port)) return std::nullopt;
  return LockfileRecord{ParseProcessId(members[kProcessIdMember - 1]),
                        {Text(port), Text(members[kPasswordMember - 1])}};
}

std::optional<ClientCredentials> ParseLockfile(std::string_view content) {
  std::optional<LockfileRecord> record = ParseLockfileRecord(content);
  if (!record) return std::nullopt;
  return std::move(record->credentials);
}

// Only the last name is replaced: a folder may be named like the executable
// ("LeagueClient.exe.d", or the name itself), and the file system ignores the case of names.
std::string LockfilePathFor(std::string_view exePath) {
  const std::string_view name = FileNameOf(exePath);
  if (!ExeNameMatches(name, kClientExeFileName, false)) return std::string(exePath);
  return std::string(exePath.substr(0, exePath.size() - name.size())) + "lockfile";
}

}  // namespace tarnwick
