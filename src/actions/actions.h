// The client API actions behind the main window's lobby buttons and the profile labels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "actions/client_session.h"
#include "actions/lobby_outcome.h"
#include "actions/summoner_record.h"
#include "client/program.h"

namespace tarnwick {

// What the profile labels show, in UTF-8 as the client has it.
using PlayerProfile = SummonerRecord;
// The player record in the client's UTF-8 reply, read as ReadSummonerRecord reads the
// stream's; nothing when the reply is not JSON or not a player's record.
std::optional<PlayerProfile> ReadPlayerProfile(std::string_view reply);

// The team sizes a custom lobby on the map the practice tool uses allows.
inline constexpr std::uint32_t kMinTeamSize = 1, kMaxTeamSize = 5;

// The practice tool's custom queue on clients since September 2026, for when the client's own
// list has not been read yet.
inline const CustomQueue kKnownPracticeQueue{.id = 3140, .gameMode = "PRACTICETOOL", .mapId = 11};

// The practice-tool lobby request body, in UTF-8 as it is sent; the UTF-8 lobby name is
// trimmed of spaces here. Without a queue, the body older clients take (custom lobby, mutator
// 1); with one, the body newer clients take, which names that custom queue twice, takes its
// game mode and map, and carries every member of the body such a client is known to have
// accepted, in that body's order.
Bytes BuildPracticeLobbyBody(std::uint32_t teamSize, std::string_view lobbyName,
                             const std::optional<CustomQueue>& queue = std::nullopt);
// Whether the client's lobby reply says the lobby can start: canStartActivity read as JSON;
// false for anything else (an error object, a reply that is not JSON).
bool ReadCanStartActivity(std::string_view reply);
Text BuildQueueLobbyBody(std::uint32_t queueId);

// Fetches the profile of `session`'s client on the request worker and writes the three
// profile labels; a reply that holds no player puts their start texts back. The answer is
// shown only while the session lasts. `done`, when there is one, runs on the worker once the
// reply is in or the fetch was given up.
void FetchPlayerProfile(Sessions& sessions, SessionRef session, std::function<void()> done = {});
// The lobby actions load the credentials on the window's thread, then send on the request
// worker in the followed client's session; the button stays disabled, and further clicks do
// nothing, until the label shows the answer. A queue ID or team size that is not a whole
// number in its range is named in a message and nothing is sent. The session keeps, with the
// answer, what happened to the request, in words, for 创建状态's tooltip.
void CreateLobbyByQueue(Program& program, Sessions& sessions);
// The followed client's queues to choose from when it has them; the published list otherwise.
void OpenQueueReference(Program& program, Sessions& sessions);
// With a difficulty chosen in 电脑, the lobby made is then filled with bots of it.
void CreatePracticeLobby(Program& program, Sessions& sessions);
// 开始游戏: starts champion select of the lobby made with the tool, while it is open for the
// followed client; the session keeps what the client answered, for 创建状态's tooltip.
void StartChampSelect(Program& program, Sessions& sessions);
// The name of queue `id` (as typed) in the followed client's list, in UTF-8; empty when it is
// not known.
std::string QueueNameOf(const Sessions& sessions, std::string_view id);

}  // namespace tarnwick
