// Filling a custom lobby with bots: who sits where in the lobby the client made, and the one
// request per bot that fills its empty places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/available_bots.h"

namespace tarnwick {

inline constexpr std::string_view kAddBotPath = "/lol-lobby/v1/lobby/custom/bots";

// A team of a custom lobby holds five players; a reply listing more than this is not read.
inline constexpr std::size_t kMaxLobbyTeamMembers = 16;

// One member of a team, human or bot.
struct LobbySeat {
  bool isBot = false;
  int botChampionId = 0;  // 0 for a human
  // TOP, JUNGLE, MIDDLE, BOTTOM or UTILITY: a bot's place, or the one a human chose; empty
  // for any other word (FILL, NONE, "").
  std::string position;
  bool isLocal = false;  // the signed-in player
  bool operator==(const LobbySeat&) const = default;
};

struct CustomLobbyTeams {
  std::vector<LobbySeat> team100;
  std::vector<LobbySeat> team200;
  bool operator==(const CustomLobbyTeams&) const = default;
};

// The teams of the lobby reply `utf8` (the lobby's record, as POST and GET /lol-lobby/v2/lobby
// answer it): gameConfig.customTeam100 and customTeam200, in their order. The local member
// is the one whose puuid (else summonerId) is localMember's. Nothing when the reply is not
// one JSON object within the reply bound, lacks either team, lists more than
// kMaxLobbyTeamMembers on one, or has a member that is not an object or whose isBot (where
// there is one) is not true or false, whose botChampionId (where there is one) is not a whole
// number of at least 0, or that is a bot without a champion: a lobby read wrongly would be
// overfilled.
std::optional<CustomLobbyTeams> ReadCustomLobbyTeams(std::string_view utf8);

// The body of one POST to kAddBotPath, as the client's schema types it.
struct BotRequest {
  int championId = 0;
  std::string difficulty;  // the client's own word
  std::string teamId;      // "100" or "200"
  std::string position;
  std::string uuid;
  bool operator==(const BotRequest&) const = default;
};

// {"botDifficulty","botUuid","championId","position","teamId"}: compact JSON, UTF-8.
std::string BotRequestBody(const BotRequest& request);

struct BotPlan {
  std::vector<BotRequest> bots;  // in the order they are to be sent
  std::size_t wanted = 0;        // the empty places; more than bots.size() when champions run out
};

// A fresh botUuid for each bot.
using UuidSource = std::function<std::string()>;

// The bots that fill `lobby` to `teamSize` (1 to 5; any other size wants none) a side, the
// members already on a team counted: the player's team first (team 100 when the player is on
// neither), then the other. Each team's bots take TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY in
// turn, skipping the places its members hold. Champions are taken in the list's order among
// those offering `difficulty`, none that a bot of the lobby plays and none twice; when they
// run out, the plan holds as many bots as there were champions.
BotPlan PlanBots(const CustomLobbyTeams& lobby, std::uint32_t teamSize,
                 const std::vector<BotChampion>& champions, std::string_view difficulty,
                 const UuidSource& newUuid);

// A version 4 UUID in the lower-case 8-4-4-4-12 form, from 16 random bytes.
std::string UuidFromBytes(std::span<const std::uint8_t, 16> random);

}  // namespace tarnwick
