// The port and password of the client the path box names, for the clicks: 获取, 初始化 and the
// lobby buttons.
#pragma once

#include <optional>

#include "client/client_messages.h"
#include "client/discovery.h"
#include "client/hand_pick.h"
#include "client/program.h"

namespace tarnwick {

// Starts one profile fetch with a copy of the pair.
void StartProfileFetch(Program& program, const ClientCredentials& credentials);
// Stores the pair and starts one profile fetch with a copy of it.
void UseCredentials(Program& program, const ClientCredentials& credentials);
// The pair of the client the path box names, when it runs and a source gave it; then it is
// also the client state's pair. Otherwise a message box has said why.
std::optional<ClientCredentials> ReadClientCredentials(Program& program);
// As ReadClientCredentials, and one profile fetch has been started with a copy of the pair.
std::optional<ClientCredentials> LoadClientCredentials(Program& program);
// Puts the client's path in the path box, where its lockfile lies beside it.
void ShowClientPath(Program& program, const FoundClient& client);
// 获取: puts the first client's path in the path box and loads its pair.
void LocateClient(Program& program);

}  // namespace tarnwick
