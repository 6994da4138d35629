// How every request reaches the client's local API: the two addresses, the two header
// blocks and the Basic credentials, all built from one copy of the port and password.
#pragma once

#include "client/client_state.h"
#include "text/text.h"

namespace tarnwick {

inline constexpr std::string_view kLobbyPath = "/lol-lobby/v2/lobby";
inline constexpr std::string_view kProfilePath = "/lol-summoner/v1/current-summoner";

Text BuildLobbyUrl(const ClientCredentials& credentials);
Text BuildProfileUrl(const ClientCredentials& credentials);
// The address of `path` (one of the API's own, a constant) on the client's API.
Text BuildClientUrl(const ClientCredentials& credentials, std::string_view path);
// Base64 of "riot:" and the password: what follows "Basic " in the Authorization header.
Text BuildClientCredentials(const ClientCredentials& credentials);
Text BuildLobbyHeaders(const ClientCredentials& credentials);
Text BuildProfileHeaders(const ClientCredentials& credentials);

}  // namespace tarnwick
