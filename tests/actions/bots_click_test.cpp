// 电脑 and 开始游戏 through the clicks: the bots a practice click adds, the start, and what
// each leaves in the window, for the followed client's session alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/actions.h"
#include "actions/fake_client.h"
#include "json/json_reader.h"

namespace tarnwick {
namespace {

// The lobby as a client answers its making: the player alone on team 100.
const std::string kLobby =
    R"({"canStartActivity":false,"gameConfig":{"customTeam100":[{"isBot":false,"puuid":"me",)"
    R"("firstPositionPreference":"MIDDLE"}],"customTeam200":[]},"localMember":{"puuid":"me"}})";

struct BotsClient : FakeClient {
  BotsClient() {
    ClientSession& session = *sessions.current();
    session.botsAsked = true;
    session.bots = {{1, "Annie", {"EASY", "MEDIUM"}},
                    {2, "Ashe", {"EASY"}},
                    {3, "Brand", {"MEDIUM"}},
                    {4, "Garen", {"EASY", "MEDIUM"}}};
    session.difficulties = OfferedDifficulties(session.bots);
    services.utf8Texts[Control::编辑框_几] = "2";
  }
  void Choose(int item) { services.chosen[Control::下拉框_电脑] = item; }
  void Answer(int status, std::string_view body) {
    answers.emplace_back(status, TextToBytes(body));
  }
  // The bots' bodies sent, each as JSON.
  std::vector<Json> BotsSent() const {
    std::vector<Json> bots;
    for (const Text& body : SentBodies())
      if (body.find("botUuid") != Text::npos) bots.push_back(*ReadJson(body));
    return bots;
  }
  const std::string& Tip() const { return sessions.current()->lobbyTip; }
};

TEST(PracticeLobbyBots, WithoutADifficultyNoBotIsAsked) {
  BotsClient client;
  client.Choose(0);
  client.Answer(200, kLobby);
  client.Click(CreatePracticeLobby);
  EXPECT_EQ(client.SentBodies(),
            TextArray{BytesToText(BuildPracticeLobbyBody(2, Utf8(u8"5v5训练营")))});
  EXPECT_TRUE(client.BotsSent().empty());
}

TEST(PracticeLobbyBots, FillBothTeamsWithTheChosenDifficulty) {
  BotsClient client;
  client.Choose(2);  // MEDIUM
  client.Answer(200, kLobby);
  for (int bot = 0; bot < 3; ++bot) client.Answer(204, "");
  client.Answer(200, R"({"canStartActivity":true})");
  client.Click(CreatePracticeLobby);

  const std::vector<Json> bots = client.BotsSent();
  ASSERT_EQ(bots.size(), 3u);
  std::vector<std::string> seats;
  for (const Json& bot : bots) {
    EXPECT_EQ(bot["botDifficulty"], "MEDIUM");
    seats.push_back(bot["teamId"].get<std::string>() + ":" + bot["position"].get<std::string>() +
                    ":" + std::to_string(bot["championId"].get<int>()));
  }
  // The player's team first, their own place left free; champions offering MEDIUM, none twice.
  EXPECT_EQ(seats, (std::vector<std::string>{"100:TOP:1", "200:TOP:3", "200:JUNGLE:4"}));
  EXPECT_NE(bots[0]["botUuid"], bots[1]["botUuid"]);
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "true") << "the lobby's own state after";
  EXPECT_NE(client.Tip().find(Utf8(u8"已添加3个电脑，共需3个。")), std::string::npos)
      << client.Tip();
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
}

TEST(PracticeLobbyBots, ARefusalStopsTheFillingAndSaysWhy) {
  BotsClient client;
  client.Choose(1);  // EASY
  client.Answer(200, kLobby);
  client.Answer(204, "");
  client.Answer(400,
                R"({"errorCode":"INVALID_BOT","httpStatus":400,"message":"Team is full\r\nX"})");
  client.Answer(200, R"({"canStartActivity":false})");
  client.Click(CreatePracticeLobby);
  EXPECT_EQ(client.BotsSent().size(), 2u) << "nothing after the refusal";
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
  const std::string& tip = client.Tip();
  EXPECT_NE(tip.find(Utf8(u8"已添加1个电脑，共需3个。")), std::string::npos) << tip;
  EXPECT_NE(tip.find("HTTP 400"), std::string::npos) << tip;
  EXPECT_NE(tip.find("Team is full  X"), std::string::npos) << "the reason, literal" << tip;
}

// The player chooses another client while the bots are on their way: nothing more is sent to
// the first, and nothing of it reaches the window or the new client's session.
TEST(PracticeLobbyBots, AnotherClientChosenMidwayGetsNothingOfTheFilling) {
  BotsClient client;
  client.Choose(1);
  client.queue.hold = true;
  client.Answer(200, kLobby);
  client.Click(CreatePracticeLobby);
  client.watch.OnClientExited(7);
  client.processes.processes = {{9, "LeagueClient.exe", kClientPath}};
  client.files.files[kLockfilePath] = "LeagueClient:9:50999:new:https";
  client.watch.Tick();
  ASSERT_EQ(client.Pair(), (ClientCredentials{"50999", "new"}));
  client.queue.RunHeld();
  client.services.RunWindowRoutines();
  EXPECT_TRUE(client.BotsSent().empty()) << "bots went to a client no longer followed";
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");
  EXPECT_EQ(client.sessions.current()->lobbyTip, "");
  EXPECT_FALSE(client.sessions.current()->lobbyMade);
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
}

TEST(StartChampSelect, OnlyForALobbyMadeWithTheToolAndSaysWhoFailed) {
  BotsClient client;
  client.services.EnableControl(Control::按钮_开始游戏, false);
  client.Click(StartChampSelect);
  EXPECT_TRUE(client.requests.empty()) << "no lobby of the tool's yet";

  client.Choose(0);
  client.Answer(200, R"({"canStartActivity":true})");
  client.Click(CreatePracticeLobby);
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_开始游戏));

  client.Answer(200, R"({"success":false,"failedPlayers":[{"summonerName":"A&B\tC",)"
                     R"("reason":"NOT_READY"}]})");
  client.queue.hold = true;
  client.Click(StartChampSelect);
  EXPECT_FALSE(client.services.IsControlEnabled(Control::按钮_开始游戏)) << "while it runs";
  client.queue.RunHeld();
  client.services.RunWindowRoutines();
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
  EXPECT_NE(client.Tip().find("A&B C"), std::string::npos) << client.Tip();
  EXPECT_NE(client.Tip().find("NOT_READY"), std::string::npos) << client.Tip();
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_开始游戏));

  client.queue.hold = false;
  client.services.texts[Control::标签_当前ID] = "true";
  client.Answer(200, R"({"success":true,"failedPlayers":[]})");
  client.Click(StartChampSelect);
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "true");
  const TextArray& calls = client.requests.back()->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "Open POST https://127.0.0.1:50123/lol-lobby/v1/lobby/custom/"
                      "start-champ-select false"),
            calls.end());

  // The lobby's client ends: the button goes with it.
  client.watch.OnClientExited(7);
  EXPECT_FALSE(client.services.IsControlEnabled(Control::按钮_开始游戏));
}

// The drop-down holds what the followed client offers, and 不加电脑 alone without a client.
TEST(BotsDropDown, TheClientsDifficultiesAndBackToNoneWithTheClient) {
  FakeClient client;
  client.realReads = true;
  client.Reply(
      R"({"displayName":"","gameName":"A","tagLine":"1","summonerLevel":1,"xpSinceLastLevel":1,)"
      R"("xpUntilNextLevel":2})");
  client.sessions.ReadPlayerAgain();
  client.queue.hold = true;
  client.services.RunWindowRoutines();  // the player: the lists are asked for
  client.Reply(R"([{"active":true,"id":1,"name":"Annie","botDifficulties":["EASY","UBER"]}])");
  client.queue.RunHeld();
  client.services.RunWindowRoutines();
  EXPECT_EQ(client.services.choices[Control::下拉框_电脑],
            (std::vector<std::string>{Utf8(u8"不加电脑"), Utf8(u8"新手"), "UBER"}));
  client.watch.OnClientExited(7);
  EXPECT_EQ(client.services.texts[Control::下拉框_电脑], "(start text)");
}

}  // namespace
}  // namespace tarnwick
