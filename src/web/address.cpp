/*
 * Takes web addresses apart and escapes or strips pieces of them. ParseWebAddress refuses control
 * characters first, then settles the scheme and its default port, cuts the rest into authority and
 * path, and peels the user part and the port off the authority until the host remains. It shares
 * AuthoritySpan with WithoutUserPart, so both see the same authority and the same last "@". No
 * state is kept between calls, and a refused address gives an empty optional, not a half-filled
 * one.
 */
#include "web/address.h"

#include <utility>

namespace tarnwick {
namespace {

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::optional<int> ParsePort(std::string_view digits) {
  // Five digits at most keep the sum at 99999 or less, so the int cannot overflow before the range
  // test.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
Text PercentDecode(std::string_view text) {
  Text decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    // The second digit is read only after the first proved valid, which also proves that i + 2
    // lies inside the text. "%41" gives 4 * 16 + 1 = 65, an "A".
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Where the authority of `url` starts and ends, or nothing for a text without "://".
std::optional<std::pair<std::size_t, std::size_t>> AuthoritySpan(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  const std::size_t start = schemeEnd + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  return std::pair(start, end == std::string_view::npos ? url.size() : end);
}

}  // namespace

Text PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  for (const char c : bytes) {
    if (IsUnreserved(c)) {
      encoded += c;
    } else {
      // The shift needs an unsigned byte, or values from 0x80 up could index kHex below zero. "@"
      // is 0x40 and becomes "%40".
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

Text WithoutUserPart(std::string_view url) {
  const auto span = AuthoritySpan(url);
  if (!span) return Text(url);
  const std::string_view authority = url.substr(span->first, span->second - span->first);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return Text(url);
  return ConcatText(url.substr(0, span->first), url.substr(span->first + at + 1));
}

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

  // The scheme test above found "://", so the span always has a value here.
  const auto span = AuthoritySpan(url);
  std::string_view authority = url.substr(span->first, span->second - span->first);
  std::string_view path = url.substr(span->second);
  path = path.substr(0, path.find('#'));
  // A query right after the host gets its slash: "?x=1" becomes "/?x=1".
  address.pathAndQuery = path.empty() || path.front() != '/' ? ConcatText("/", path) : Text(path);

  // The user part ends at the last "@": the client's passwords may hold "@" and ":".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    // Splitting comes before decoding, so an encoded colon stays inside the name: "a%3Ab:c:d"
    // gives the name "a:b" and the password "c:d".
    const std::size_t colon = user.find(':');
    address.userName = PercentDecode(user.substr(0, colon));
    if (colon != std::string_view::npos) address.password = PercentDecode(user.substr(colon + 1));
    authority = authority.substr(at + 1);
  }

  std::string_view portText;
  // Colons inside the brackets belong to the host; only one right after "]" starts a port.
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
