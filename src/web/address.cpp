#include "web/address.h"

namespace tarnwick {
namespace {

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::optional<int> ParsePort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<WebAddress> ParseWebAddress(std::string_view url) {
  // A CR or LF here would end up inside the request line.
  if (HasControlCharacter(url)) return std::nullopt;
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  WebAddress address;
  const Text scheme = ToLowerCase(url.substr(0, schemeEnd));
  if (scheme == "https") {
    address.secure = true;
    address.port = 443;
  } else if (scheme == "http") {
    address.port = 80;
  } else {
    return std::nullopt;
  }

  std::string_view rest = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view path =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  path = path.substr(0, path.find('#'));
  address.pathAndQuery = path.empty() || path.front() != '/' ? ConcatText("/", path) : Text(path);

  // The user part ends at the last "@": the client's passwords may hold "@" and ":".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    const std::size_t colon = user.find(':');
    address.userName = Text(user.substr(0, colon));
    if (colon != std::string_view::npos) address.password = Text(user.substr(colon + 1));
    authority = authority.substr(at + 1);
  }

  std::string_view portText;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.host = Text(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    address.host = Text(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (address.host.empty()) return std::nullopt;
  // An empty port after the colon means the scheme's own.
  if (!portText.empty()) {
    const std::optional<int> port = ParsePort(portText);
    if (!port) return std::nullopt;
    address.port = *port;
  }
  return address;
}

}  // namespace tarnwick
