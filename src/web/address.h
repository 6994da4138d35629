// Splitting an http or https address into what a connection needs.
#pragma once

#include <optional>

#include "text/text.h"

namespace tarnwick {

struct WebAddress {
  bool secure = false;
  Text userName;  // percent-decoded, as is the password
  Text password;
  Text host;  // without the brackets of an IPv6 literal
  int port = 0;
  Text pathAndQuery;  // "/" at least; the fragment is dropped
};

// Empty for another scheme, a missing host, a bad port or a control character.
std::optional<WebAddress> ParseWebAddress(std::string_view url);

// Every byte but the unreserved letters, digits and "-._~" as %XX, so that a name or password
// cannot end the user part or the authority.
Text PercentEncode(std::string_view bytes);
// The address with its user part removed, for places that must not carry a password; other
// texts unchanged.
Text WithoutUserPart(std::string_view url);

}  // namespace tarnwick
