// The port and password of the client the path box names, for the clicks: 获取, 初始化 and the
// lobby buttons.
#pragma once

#include <optional>

#include "client/client_messages.h"
#include "client/discovery.h"
#include "client/hand_pick.h"
#include "client/program.h"

namespace tarnwick {

// The pair of the client the path box names, when it runs and a source gave it; then it is
// the followed client's, in a session of its own. Otherwise a message box has said why, and a
// client that runs without its pair yet is the one the tool waits for.
std::optional<ClientCredentials> ReadClientCredentials(Program& program);
// As ReadClientCredentials, and the player is read again.
std::optional<ClientCredentials> LoadClientCredentials(Program& program);
// Puts the client's path in the path box, where its lockfile lies beside it.
void ShowClientPath(Program& program, const FoundClient& client);
// 获取: puts the first client's path in the path box and loads its pair.
void LocateClient(Program& program);

}  // namespace tarnwick
