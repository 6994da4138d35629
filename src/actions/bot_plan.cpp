#include "actions/bot_plan.h"

#include <algorithm>
#include <unordered_set>

#include "json/json_reader.h"
#include "web/size_limits.h"

namespace tarnwick {
namespace {

constexpr int kMaxNesting = 64;
constexpr std::string_view kPositions[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};

std::string PlaceOf(const Json& member, const char* name) {
  const std::optional<std::string> position = StringMember(member, name);
  if (!position) return {};
  for (const std::string_view place : kPositions)
    if (*position == place) return *position;
  return {};
}

bool SamePlayer(const Json& member, const Json& local) {
  const std::optional<std::string> puuid = StringMember(member, "puuid");
  const std::optional<std::string> localPuuid = StringMember(local, "puuid");
  if (puuid && localPuuid && !puuid->empty() && !localPuuid->empty()) return *puuid == *localPuuid;
  const std::optional<std::uint64_t> id = CountMember(member, "summonerId");
  const std::optional<std::uint64_t> localId = CountMember(local, "summonerId");
  return id && localId && *id != 0 && *id == *localId;
}

std::optional<LobbySeat> ReadSeat(const Json& member, const Json& local) {
  if (!member.is_object()) return std::nullopt;
  LobbySeat seat;
  if (const auto isBot = member.find("isBot"); isBot != member.end()) {
    if (!isBot->is_boolean()) return std::nullopt;
    seat.isBot = isBot->get<bool>();
  }
  if (const auto champion = member.find("botChampionId"); champion != member.end()) {
    if (!champion->is_number_integer()) return std::nullopt;
    if (*champion != 0) {
      const std::optional<int> id = ChampionId(*champion);
      if (!id) return std::nullopt;
      seat.botChampionId = *id;
    }
  }
  if (seat.isBot && seat.botChampionId == 0) return std::nullopt;
  seat.position = PlaceOf(member, seat.isBot ? "botPosition" : "firstPositionPreference");
  seat.isLocal = !seat.isBot && local.is_object() && SamePlayer(member, local);
  return seat;
}

std::optional<std::vector<LobbySeat>> ReadTeam(const Json& config, const char* name,
                                               const Json& local) {
  const auto team = config.find(name);
  if (team == config.end() || !team->is_array() || team->size() > kMaxLobbyTeamMembers)
    return std::nullopt;
  std::vector<LobbySeat> seats;
  for (const Json& member : *team) {
    std::optional<LobbySeat> seat = ReadSeat(member, local);
    if (!seat) return std::nullopt;
    seats.push_back(std::move(*seat));
  }
  return seats;
}

bool HoldsLocal(const std::vector<LobbySeat>& team) {
  return std::any_of(team.begin(), team.end(), [](const LobbySeat& seat) { return seat.isLocal; });
}

}  // namespace

std::optional<CustomLobbyTeams> ReadCustomLobbyTeams(std::string_view utf8) {
  const std::optional<Json> lobby =
      ReadJson(utf8, {.maxBytes = kMaxReplyBytes, .maxDepth = kMaxNesting});
  if (!lobby || !lobby->is_object()) return std::nullopt;
  const auto config = lobby->find("gameConfig");
  if (config == lobby->end() || !config->is_object()) return std::nullopt;
  const auto local = lobby->find("localMember");
  static const Json kNoMember;
  const Json& localMember = local == lobby->end() ? kNoMember : *local;
  std::optional<std::vector<LobbySeat>> team100 = ReadTeam(*config, "customTeam100", localMember);
  std::optional<std::vector<LobbySeat>> team200 = ReadTeam(*config, "customTeam200", localMember);
  if (!team100 || !team200) return std::nullopt;
  return CustomLobbyTeams{.team100 = std::move(*team100), .team200 = std::move(*team200)};
}

std::string BotRequestBody(const BotRequest& request) {
  return WriteJson(Json{{"botDifficulty", request.difficulty},
                        {"botUuid", request.uuid},
                        {"championId", request.championId},
                        {"position", request.position},
                        {"teamId", request.teamId}});
}

BotPlan PlanBots(const CustomLobbyTeams& lobby, std::uint32_t teamSize,
                 const std::vector<BotChampion>& champions, std::string_view difficulty,
                 const UuidSource& newUuid) {
  BotPlan plan;
  if (teamSize < 1 || teamSize > std::size(kPositions)) return plan;
  std::unordered_set<int> taken;
  for (const auto* team : {&lobby.team100, &lobby.team200})
    for (const LobbySeat& seat : *team)
      if (seat.botChampionId != 0) taken.insert(seat.botChampionId);
  auto next = champions.begin();
  const auto nextChampion = [&]() -> const BotChampion* {
    for (; next != champions.end(); ++next) {
      if (OffersDifficulty(*next, difficulty) && taken.insert(next->id).second) return &*next++;
    }
    return nullptr;
  };
  const bool playerOn200 = !HoldsLocal(lobby.team100) && HoldsLocal(lobby.team200);
  const std::pair<const std::vector<LobbySeat>*, std::string_view> order[] = {
      {playerOn200 ? &lobby.team200 : &lobby.team100, playerOn200 ? "200" : "100"},
      {playerOn200 ? &lobby.team100 : &lobby.team200, playerOn200 ? "100" : "200"}};
  for (const auto& [team, teamId] : order) {
    if (team->size() >= teamSize) continue;
    const std::size_t empty = teamSize - team->size();
    plan.wanted += empty;
    std::size_t filled = 0;
    for (const std::string_view place : kPositions) {
      if (filled == empty) break;
      if (std::any_of(team->begin(), team->end(),
                      [&](const LobbySeat& seat) { return seat.position == place; }))
        continue;
      const BotChampion* champion = nextChampion();
      if (!champion) break;
      plan.bots.push_back({.championId = champion->id,
                           .difficulty = std::string(difficulty),
                           .teamId = std::string(teamId),
                           .position = std::string(place),
                           .uuid = newUuid()});
      ++filled;
    }
  }
  return plan;
}

std::string UuidFromBytes(std::span<const std::uint8_t, 16> random) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string uuid;
  for (std::size_t i = 0; i < random.size(); ++i) {
    std::uint8_t byte = random[i];
    if (i == 6) byte = static_cast<std::uint8_t>((byte & 0x0F) | 0x40);  // version 4
    if (i == 8) byte = static_cast<std::uint8_t>((byte & 0x3F) | 0x80);  // RFC 4122 variant
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    uuid += kHex[byte >> 4];
    uuid += kHex[byte & 0x0F];
  }
  return uuid;
}

}  // namespace tarnwick
