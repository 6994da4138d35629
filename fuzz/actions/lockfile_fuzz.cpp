// The lockfile reader and the addresses built from what it accepts, on arbitrary bytes.
//
// Differential: the reader agrees with a reading of the members written here, and the lobby
// address read back by a strict reader of the address grammar (written here, sharing nothing
// with the program's address parser) names 127.0.0.1, the lockfile's port and, percent-decoded,
// the lockfile's password. The program's own parser and the Referer must agree with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/client_api.h"
#include "check.h"
#include "client/lockfile.h"
#include "web/address.h"
#include "web/headers.h"

namespace {

// As the text model splits: a separator at the very end yields no empty last piece.
std::vector<std::string_view> SplitBytes(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return pieces;
}

std::optional<long> DecimalPort(std::string_view text) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return std::nullopt;
  return value;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// userinfo = *( unreserved / pct-encoded / sub-delims / ":" ), decoded; nothing when the
// text breaks the grammar.
std::optional<std::string> DecodeUserInfo(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = Hex(text[i + 1]), low = Hex(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (IsUnreserved(c) || c == ':' ||
               std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos) {
      decoded += c;
    } else {
      return std::nullopt;
    }
  }
  return decoded;
}

struct StrictAddress {
  std::string userInfo;  // decoded
  std::string host;
  std::string port;
  std::string path;
};

// "https://" userinfo "@" host ":" port path, each part by the grammar alone.
std::optional<StrictAddress> ReadStrictly(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  const std::size_t end = url.find_first_of("/?#");
  const std::string_view authority = url.substr(0, end);
  StrictAddress address;
  address.path = std::string(end == std::string_view::npos ? "" : url.substr(end));
  const std::size_t at = authority.find('@');
  if (at == std::string_view::npos || authority.find('@', at + 1) != std::string_view::npos)
    return std::nullopt;
  const std::optional<std::string> userInfo = DecodeUserInfo(authority.substr(0, at));
  if (!userInfo) return std::nullopt;
  address.userInfo = *userInfo;
  const std::string_view hostPort = authority.substr(at + 1);
  const std::size_t colon = hostPort.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  address.host = std::string(hostPort.substr(0, colon));
  address.port = std::string(hostPort.substr(colon + 1));
  return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<ClientCredentials> credentials = ParseLockfile(input);

  const std::vector<std::string_view> members = SplitBytes(input, ':');
  const bool expected = members.size() >= 5 && DecimalPort(members[2]).has_value();
  Check(credentials.has_value() == expected);

  // The lockfile's path from the same bytes taken as an executable's path: only a last name
  // that is the executable's, in any case of ASCII letters, becomes "lockfile".
  const std::string lockfilePath = LockfilePathFor(input);
  const std::size_t nameStart = input.find_last_of("\\/") + 1;  // 0 when there is none
  std::string lastName(input.substr(nameStart));
  for (char& c : lastName) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  Check(lockfilePath == (lastName == "leagueclient.exe"
                             ? std::string(input.substr(0, nameStart)) + "lockfile"
                             : std::string(input)));

  if (!credentials) return 0;
  Check(credentials->clientPort == members[2]);
  Check(credentials->clientPassword == members[3]);
  const std::optional<LockfileRecord> record = ParseLockfileRecord(input);
  Check(record.has_value() && record->credentials == *credentials);
  std::uint64_t processId = 0;
  bool decimal = !members[1].empty() && members[1].size() <= 10;
  for (const char c : members[1]) {
    decimal = decimal && c >= '0' && c <= '9';
    processId = processId * 10 + static_cast<std::uint64_t>(c - '0');
  }
  Check(record->processId == (decimal && processId <= 0xFFFFFFFFu ? processId : 0));

  const Text url = BuildLobbyUrl(*credentials);
  const std::optional<StrictAddress> strict = ReadStrictly(url);
  Check(strict.has_value());
  Check(strict->host == "127.0.0.1");
  Check(strict->port == credentials->clientPort);
  Check(strict->path == kLobbyPath);
  Check(strict->userInfo == "riot:" + credentials->clientPassword);

  const std::optional<WebAddress> parsed = ParseWebAddress(url);
  Check(parsed.has_value());
  Check(parsed->host == "127.0.0.1");
  Check(parsed->port == *DecimalPort(members[2]));
  Check(parsed->password == credentials->clientPassword);
  Check(parsed->pathAndQuery == kLobbyPath);

  const Text profile = ParseWebAddress(BuildProfileUrl(*credentials)).value_or(WebAddress{}).host;
  Check(profile == "127.0.0.1");

  // The Referer the request gets: the same address without its user part.
  const Text referer =
      ConcatText("\r\nReferer: https://127.0.0.1:", credentials->clientPort, kLobbyPath, "\r\n");
  Check(FindText(CompleteRequestHeaders("", url, HttpMethod::kPost), referer) != -1);
  return 0;
}
