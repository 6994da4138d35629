#include "actions/actions.h"

namespace tarnwick {

// Not built yet: each of these does nothing until the client API actions land.

void FetchPlayerProfile(Program&, ClientCredentials) {}

void CreateLobbyByQueue(Program&) {}

void OpenQueueReference(Program&) {}

void CreatePracticeLobby(Program&) {}

}  // namespace tarnwick
