// Finding the running client, reading its lockfile, and choosing its executable by hand.
#pragma once

#include <optional>

#include "client/program.h"

namespace tarnwick {

inline constexpr std::string_view kClientExeName = "LeagueClient.exe";

// The port and password when the client runs and its lockfile gave them; then they are also
// the client state's pair, and one profile fetch has been started with a copy of them.
std::optional<ClientCredentials> LoadClientCredentials(Program& program);
void LocateClient(Program& program);
void OnMainWindowCreated(Program& program);
void ChooseClientManually(Program& program);

}  // namespace tarnwick
