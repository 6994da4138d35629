// Finding the running client, reading its lockfile, and choosing its executable by hand.
#pragma once

#include <optional>

#include "client/program.h"

namespace tarnwick {

inline constexpr std::string_view kClientExeName = "LeagueClient.exe";

// The port and password of the lockfile beside the executable the path box names; nothing
// when it cannot be read or is not a valid lockfile.
std::optional<ClientCredentials> ReadLockfile(Program& program);
// Starts one profile fetch with a copy of the pair.
void StartProfileFetch(Program& program, const ClientCredentials& credentials);
// Stores the pair and starts one profile fetch with a copy of it.
void UseCredentials(Program& program, const ClientCredentials& credentials);
// The port and password when the client runs and its lockfile gave them; then they are also
// the client state's pair. Otherwise a message box has said why.
std::optional<ClientCredentials> ReadClientCredentials(Program& program);
// As ReadClientCredentials, and one profile fetch has been started with a copy of the pair.
std::optional<ClientCredentials> LoadClientCredentials(Program& program);
void LocateClient(Program& program);
void OnMainWindowCreated(Program& program);
void ChooseClientManually(Program& program);

}  // namespace tarnwick
