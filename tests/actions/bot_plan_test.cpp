#include "actions/bot_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "json/json_reader.h"

namespace tarnwick {
namespace {

Json Human(std::string_view puuid, Json position = "") {
  return {{"botChampionId", 0},
          {"botDifficulty", "NONE"},
          {"botPosition", "NONE"},
          {"botUuid", ""},
          {"firstPositionPreference", position},
          {"isBot", false},
          {"puuid", puuid},
          {"summonerId", 47890856},
          {"teamId", 0}};
}

Json Bot(int champion, std::string_view position) {
  return {{"botChampionId", champion},
          {"botDifficulty", "EASY"},
          {"botPosition", position},
          {"botUuid", "u"},
          {"isBot", true},
          {"puuid", ""},
          {"summonerId", 0},
          {"teamId", 0}};
}

std::string Lobby(const Json& team100, const Json& team200, std::string_view local = "me") {
  return WriteJson({{"gameConfig", {{"customTeam100", team100}, {"customTeam200", team200}}},
                    {"localMember", Human(local)}});
}

std::vector<BotChampion> Champions(int count, std::vector<std::string> difficulties = {"EASY"}) {
  std::vector<BotChampion> champions;
  for (int id = 1; id <= count; ++id) champions.push_back({id, "c", difficulties});
  return champions;
}

UuidSource Counter() {
  return [n = 0]() mutable { return "uuid-" + std::to_string(++n); };
}

// "TEAM:POSITION:CHAMPION" per bot, in the plan's order.
std::vector<std::string> Seats(const BotPlan& plan) {
  std::vector<std::string> seats;
  for (const BotRequest& bot : plan.bots)
    seats.push_back(bot.teamId + ":" + bot.position + ":" + std::to_string(bot.championId));
  return seats;
}

TEST(ReadCustomLobbyTeams, WhoSitsWhere) {
  const auto teams = ReadCustomLobbyTeams(
      Lobby(Json::array({Human("me", "MIDDLE"), Bot(22, "TOP")}),
            Json::array({Human("you", "FILL"), Bot(1, "UTILITY"), Bot(3, "middle")})));
  ASSERT_TRUE(teams);
  EXPECT_EQ(teams->team100,
            (std::vector<LobbySeat>{{false, 0, "MIDDLE", true}, {true, 22, "TOP", false}}));
  EXPECT_EQ(teams->team200,
            (std::vector<LobbySeat>{
                {false, 0, "", false}, {true, 1, "UTILITY", false}, {true, 3, "", false}}));
}

TEST(ReadCustomLobbyTeams, TheLocalMemberByPuuidElseBySummonerId) {
  Json noPuuid = Human("");
  const Json lobby = {
      {"gameConfig", {{"customTeam100", Json::array()}, {"customTeam200", Json::array({noPuuid})}}},
      {"localMember", noPuuid}};
  const auto teams = ReadCustomLobbyTeams(WriteJson(lobby));
  ASSERT_TRUE(teams);
  EXPECT_TRUE(teams->team200[0].isLocal);
  // Another player's puuid is not the player, whatever the summoner ID says.
  const auto other = ReadCustomLobbyTeams(Lobby(Json::array({Human("you")}), Json::array()));
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->team100[0].isLocal);
}

TEST(ReadCustomLobbyTeams, LobbiesNotReadTable) {
  Json textBot = Bot(1, "TOP");
  textBot["isBot"] = "true";
  Json botWithoutChampion = Bot(0, "TOP");
  Json negativeChampion = Bot(-1, "TOP");
  Json textChampion = Bot(1, "TOP");
  textChampion["botChampionId"] = "1";
  const Json tooMany =
      Json::array({Human("a"), Human("b"), Human("c"), Human("d"), Human("e"), Human("f"),
                   Human("g"), Human("h"), Human("i"), Human("j"), Human("k"), Human("l"),
                   Human("m"), Human("n"), Human("o"), Human("p"), Human("q")});
  const std::string cases[] = {
      "",
      "[]",
      R"({"errorCode":"RPC_ERROR","httpStatus":404,"message":"LOBBY_NOT_FOUND"})",
      R"({"gameConfig":{"customTeam100":[]}})",
      R"({"gameConfig":{"customTeam100":[],"customTeam200":{}}})",
      R"({"gameConfig":[]})",
      Lobby(Json::array({3}), Json::array()),
      Lobby(Json::array({textBot}), Json::array()),
      Lobby(Json::array({botWithoutChampion}), Json::array()),
      Lobby(Json::array({negativeChampion}), Json::array()),
      Lobby(Json::array({textChampion}), Json::array()),
      Lobby(tooMany, Json::array()),
  };
  for (const std::string& reply : cases) EXPECT_FALSE(ReadCustomLobbyTeams(reply)) << reply;
}

TEST(PlanBots, FillsBothTeamsToTheSize) {
  struct Case {
    const char* what;
    std::string lobby;
    std::uint32_t teamSize;
    int champions;
    std::vector<std::string> seats;
    std::size_t wanted;
  };
  const Json alone = Json::array({Human("me")});
  const Case cases[] = {
      {"1v1", Lobby(alone, Json::array()), 1, 10, {"200:TOP:1"}, 1},
      {"2v2", Lobby(alone, Json::array()), 2, 10, {"100:TOP:1", "200:TOP:2", "200:JUNGLE:3"}, 3},
      {"5v5: the player's team first, UTILITY left to the player",
       Lobby(alone, Json::array()),
       5,
       10,
       {"100:TOP:1", "100:JUNGLE:2", "100:MIDDLE:3", "100:BOTTOM:4", "200:TOP:5", "200:JUNGLE:6",
        "200:MIDDLE:7", "200:BOTTOM:8", "200:UTILITY:9"},
       9},
      {"the player's chosen place left free",
       Lobby(Json::array({Human("me", "TOP")}), Json::array()),
       3,
       10,
       {"100:JUNGLE:1", "100:MIDDLE:2", "200:TOP:3", "200:JUNGLE:4", "200:MIDDLE:5"},
       5},
      {"the player on team 200, a human on 100",
       Lobby(Json::array({Human("you", "MIDDLE")}), Json::array({Human("me", "JUNGLE")})),
       2,
       10,
       {"200:TOP:1", "100:TOP:2"},
       2},
      {"bots already there: their places and champions taken",
       Lobby(Json::array({Human("me"), Bot(2, "TOP")}), Json::array({Bot(1, "JUNGLE")})),
       3,
       10,
       {"100:JUNGLE:3", "200:TOP:4", "200:MIDDLE:5"},
       3},
      {"a full team wants none",
       Lobby(Json::array({Human("me"), Human("a")}), Json::array()),
       1,
       10,
       {"200:TOP:1"},
       1},
      {"too few champions",
       Lobby(alone, Json::array()),
       5,
       3,
       {"100:TOP:1", "100:JUNGLE:2", "100:MIDDLE:3"},
       9},
      {"the player on neither team",
       Lobby(Json::array(), Json::array(), "nobody"),
       1,
       10,
       {"100:TOP:1", "200:TOP:2"},
       2},
      {"size 0 wants none", Lobby(alone, Json::array()), 0, 10, {}, 0},
      {"size 6 wants none", Lobby(alone, Json::array()), 6, 10, {}, 0},
  };
  for (const Case& c : cases) {
    const auto teams = ReadCustomLobbyTeams(c.lobby);
    ASSERT_TRUE(teams) << c.what;
    const BotPlan plan = PlanBots(*teams, c.teamSize, Champions(c.champions), "EASY", Counter());
    EXPECT_EQ(Seats(plan), c.seats) << c.what;
    EXPECT_EQ(plan.wanted, c.wanted) << c.what;
  }
}

TEST(PlanBots, OnlyChampionsOfTheDifficultyEachOnce) {
  const auto teams = ReadCustomLobbyTeams(Lobby(Json::array({Human("me")}), Json::array()));
  ASSERT_TRUE(teams);
  const std::vector<BotChampion> champions = {{1, "a", {"EASY"}},
                                              {2, "b", {"MEDIUM", "EASY"}},
                                              {2, "b again", {"MEDIUM"}},
                                              {3, "c", {"MEDIUM"}}};
  const BotPlan plan = PlanBots(*teams, 2, champions, "MEDIUM", Counter());
  EXPECT_EQ(Seats(plan), (std::vector<std::string>{"100:TOP:2", "200:TOP:3"}));
  EXPECT_EQ(plan.wanted, 3u);
  EXPECT_TRUE(PlanBots(*teams, 2, champions, "medium", Counter()).bots.empty());
}

TEST(PlanBots, EachBotItsOwnUuidAndTheSchemasBody) {
  const auto teams = ReadCustomLobbyTeams(Lobby(Json::array({Human("me")}), Json::array()));
  ASSERT_TRUE(teams);
  const BotPlan plan = PlanBots(*teams, 1, Champions(1, {"RSINTRO"}), "RSINTRO", Counter());
  ASSERT_EQ(plan.bots.size(), 1u);
  EXPECT_EQ(
      BotRequestBody(plan.bots[0]),
      R"({"botDifficulty":"RSINTRO","botUuid":"uuid-1","championId":1,"position":"TOP","teamId":"200"})");
  EXPECT_EQ(Seats(PlanBots(*teams, 3, Champions(9), "EASY", Counter())).size(), 5u);
  std::vector<std::string> uuids;
  for (const BotRequest& bot : PlanBots(*teams, 3, Champions(9), "EASY", Counter()).bots)
    uuids.push_back(bot.uuid);
  EXPECT_EQ(uuids, (std::vector<std::string>{"uuid-1", "uuid-2", "uuid-3", "uuid-4", "uuid-5"}));
}

TEST(UuidFromBytes, VersionFourForm) {
  std::array<std::uint8_t, 16> bytes{};
  EXPECT_EQ(UuidFromBytes(bytes), "00000000-0000-4000-8000-000000000000");
  bytes.fill(0xFF);
  EXPECT_EQ(UuidFromBytes(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

}  // namespace
}  // namespace tarnwick
