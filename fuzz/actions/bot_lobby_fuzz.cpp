// The lobby's teams against any reply, and the plan of bots for them: no team is filled past
// the size, no champion is in the lobby twice, no bot takes a place a member of its team
// holds or another bot's, and each bot's champion offers the difficulty. The first byte
// picks the team size and the difficulty.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "actions/bot_plan.h"
#include "check.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t teamSize = data[0] % 7;  // 0 and 6 want none
  const std::string difficulty = (data[0] & 0x80) ? "MEDIUM" : "EASY";
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::optional<CustomLobbyTeams> teams = ReadCustomLobbyTeams(reply);
  if (!teams) return 0;
  Check(teams->team100.size() <= kMaxLobbyTeamMembers &&
        teams->team200.size() <= kMaxLobbyTeamMembers);

  std::vector<BotChampion> champions;
  for (int id = 1; id <= 12; ++id)
    champions.push_back({id, "c",
                         id % 3 == 0 ? std::vector<std::string>{"MEDIUM"}
                                     : std::vector<std::string>{"EASY", "MEDIUM"}});
  int uuids = 0;
  const BotPlan plan =
      PlanBots(*teams, teamSize, champions, difficulty, [&] { return std::to_string(++uuids); });
  Check(plan.bots.size() <= plan.wanted);

  std::set<int> inLobby;
  for (const auto* team : {&teams->team100, &teams->team200})
    for (const LobbySeat& seat : *team)
      if (seat.botChampionId != 0) inLobby.insert(seat.botChampionId);
  std::set<std::string> uuidsSeen;
  for (const BotRequest& bot : plan.bots) {
    Check(bot.teamId == "100" || bot.teamId == "200");
    const auto& team = bot.teamId == "100" ? teams->team100 : teams->team200;
    for (const LobbySeat& seat : team) Check(seat.position != bot.position);
    Check(inLobby.insert(bot.championId).second);
    Check(bot.championId >= 1 && bot.championId <= 12);
    Check(difficulty == "MEDIUM" || bot.championId % 3 != 0);
    Check(bot.difficulty == difficulty);
    Check(uuidsSeen.insert(bot.uuid).second);
  }
  for (const char* teamId : {"100", "200"}) {
    const auto& team = std::string(teamId) == "100" ? teams->team100 : teams->team200;
    std::set<std::string> places;
    std::size_t bots = 0;
    for (const BotRequest& bot : plan.bots) {
      if (bot.teamId != teamId) continue;
      ++bots;
      Check(places.insert(bot.position).second);
    }
    Check(team.size() + bots <= std::max<std::size_t>(team.size(), teamSize));
  }
  return 0;
}
