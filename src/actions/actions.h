// The client API actions behind the main window's lobby buttons and the profile labels.
#pragma once

#include "client/program.h"

namespace tarnwick {

// Runs on its own thread with the credentials it was started with; writes the three
// profile labels.
void FetchPlayerProfile(Program& program, ClientCredentials credentials);
void CreateLobbyByQueue(Program& program);
void OpenQueueReference(Program& program);
void CreatePracticeLobby(Program& program);

}  // namespace tarnwick
