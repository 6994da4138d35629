#include "client/lockfile.h"

namespace tarnwick {
namespace {

constexpr int kLockfileMembers = 5;
constexpr int kPortMember = 3;
constexpr int kPasswordMember = 4;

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
std::optional<ClientCredentials> ParseLockfile(std::string_view content) {
  const TextArray members = SplitText(content, ":");
  if (MemberCount(members) < kLockfileMembers) return std::nullopt;
  if (!IsPortNumber(Member(members, kPortMember))) return std::nullopt;
  return ClientCredentials{Member(members, kPortMember), Member(members, kPasswordMember)};
}

}  // namespace tarnwick
