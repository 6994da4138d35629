// Finding the running client, reading its lockfile, and choosing its executable by hand.
#pragma once

#include "client/program.h"

namespace tarnwick {

inline constexpr std::string_view kClientExeName = "LeagueClient.exe";

// True when the client runs and its lockfile gave a port and a password; then one profile
// fetch has been started with a copy of them.
bool LoadClientCredentials(Program& program);
void LocateClient(Program& program);
void OnMainWindowCreated(Program& program);
void ChooseClientManually(Program& program);

}  // namespace tarnwick
