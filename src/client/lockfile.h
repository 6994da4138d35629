// The client's lockfile: members separated by ":", the third the API's port, the fourth its
// password.
#pragma once

#include <optional>

#include "client/client_state.h"
#include "text/text.h"

namespace tarnwick {

// Empty for fewer than five members or a port that is not a decimal from 1 to 65535.
std::optional<ClientCredentials> ParseLockfile(std::string_view content);
// Digits only, no leading zero, 1 to 65535: the form the client writes.
bool IsPortNumber(std::string_view text);

}  // namespace tarnwick
