// 电脑 and 开始游戏 on the shipped program: the bots a practice click adds to both teams, the
// default that adds none, a refusal midway, the start of champion select and who failed it,
// and a filling that another client chosen midway leaves behind with the first client.
#include <map>
#include <set>

#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

constexpr wchar_t kNoBots[] = L"不加电脑";
constexpr const char* kPositions[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};

class BotsEndToEnd : public EndToEnd {
 protected:
  HWND BotsBox() const { return app_.Control(kBotsBox); }

  // The drop-down's items as it holds them, once the client's list has come (it is read in
  // the background after the player).
  std::vector<std::wstring> BotItems() {
    std::vector<std::wstring> items;
    if (!WaitFor([&] { return SendMessageW(BotsBox(), CB_GETCOUNT, 0, 0) > 1; }, 15000))
      return items;
    const LRESULT count = SendMessageW(BotsBox(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = SendMessageW(BotsBox(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      std::vector<wchar_t> buffer(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1);
      DWORD_PTR copied = 0;
      SendMessageTimeoutW(BotsBox(), CB_GETLBTEXT, static_cast<WPARAM>(i),
                          reinterpret_cast<LPARAM>(buffer.data()), SMTO_BLOCK, 5000, &copied);
      items.emplace_back(buffer.data());
    }
    return items;
  }

  // Chooses the drop-down's item `label`, as the player does, once the list holds it.
  void Choose(const std::wstring& label) {
    const std::vector<std::wstring> items = BotItems();
    const auto at = std::find(items.begin(), items.end(), label);
    ASSERT_NE(at, items.end()) << "no item " << Utf8FromWide(label);
    const WPARAM index = static_cast<WPARAM>(at - items.begin());
    ASSERT_EQ(SendMessageW(BotsBox(), CB_SETCURSEL, index, 0), static_cast<LRESULT>(index));
  }

  // Clicks 创建多人训练营 and waits until 创建状态 shows the answer, which comes once the
  // filling has ended: nine bots, one request each, take a while under qemu.
  std::wstring MakeLobby() {
    app_.SetText(kStatus, L"无");
    app_.Click(kPracticeButton);
    WaitFor([&] { return app_.Text(kStatus) != L"无"; }, 60000);
    return app_.Text(kStatus);
  }

  bool StartEnabled() const { return IsWindowEnabled(app_.Control(kStartButton)) != FALSE; }
};

// A row of the table: the simulator's bot list, the item chosen, the client's word for it,
// and 几v几. Each difficulty the simulator offers once, each size once.
struct Filling {
  const char* list;
  const wchar_t* item;
  const char* word;
  int teamSize;
};

class BotsOfEachDifficulty : public BotsEndToEnd, public testing::WithParamInterface<Filling> {};

// The player's team to 几v几 with the player counted, the other to 几v几; one request a bot,
// of the chosen difficulty, no champion twice, each team's places in turn; then the lobby's
// own state, read after the last bot, and the count in the tooltip.
TEST_P(BotsOfEachDifficulty, FillBothTeams) {
  const Filling& row = GetParam();
  ASSERT_TRUE(sim_.Control(std::string("bots=") + row.list));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::vector<std::wstring> expected =
      std::string_view(row.list) == "capture"
          ? std::vector<std::wstring>{kNoBots, L"新手", L"一般"}
          : std::vector<std::wstring>{kNoBots, L"入门", L"新手", L"一般"};
  EXPECT_EQ(BotItems(), expected);
  ASSERT_NO_FATAL_FAILURE(Choose(row.item));
  app_.SetText(kTeamSizeBox, std::to_wstring(row.teamSize));
  EXPECT_EQ(MakeLobby(), L"true");

  std::map<std::string, std::vector<std::string>> positions;
  std::set<int> champions;
  std::set<std::string> uuids;
  for (const Simulator::BotLogLine& bot : sim_.BotLog()) {
    ASSERT_FALSE(bot.start);
    EXPECT_EQ(bot.status, 204) << bot.body.dump();
    ASSERT_TRUE(bot.body.is_object());
    EXPECT_EQ(bot.body.value("botDifficulty", ""), row.word);
    positions[bot.body.value("teamId", "")].push_back(bot.body.value("position", ""));
    EXPECT_TRUE(champions.insert(bot.body.value("championId", 0)).second) << bot.body.dump();
    EXPECT_TRUE(uuids.insert(bot.body.value("botUuid", "")).second) << bot.body.dump();
  }
  const auto places = [](int count) {
    return std::vector<std::string>(std::begin(kPositions), std::begin(kPositions) + count);
  };
  EXPECT_EQ(positions["100"], places(row.teamSize - 1));
  EXPECT_EQ(positions["200"], places(row.teamSize));
  EXPECT_EQ(positions.size(), 2u) << "a bot for neither team";
  const nlohmann::json teams = sim_.Lobby().value("gameConfig", nlohmann::json::object());
  EXPECT_EQ(teams.value("customTeam100", nlohmann::json::array()).size(),
            static_cast<std::size_t>(row.teamSize));
  EXPECT_EQ(teams.value("customTeam200", nlohmann::json::array()).size(),
            static_cast<std::size_t>(row.teamSize));

  // 创建状态 is the lobby read after the last bot, not the reply that made it.
  const std::vector<LoggedRequest> requests = sim_.Requests();
  const auto lastBot = std::find_if(requests.rbegin(), requests.rend(), [](const LoggedRequest& r) {
    return r.target == "/lol-lobby/v1/lobby/custom/bots";
  });
  ASSERT_NE(lastBot, requests.rend());
  EXPECT_TRUE(std::any_of(requests.rbegin(), lastBot, [](const LoggedRequest& r) {
    return r.method == "GET" && r.target == kLobbyPath;
  })) << "the lobby was not read after its bots";

  const int added = 2 * row.teamSize - 1;
  const std::string tip = Utf8FromWide(StatusTip(15000));
  EXPECT_NE(tip.find(Utf8(u8"已添加") + std::to_string(added) + Utf8(u8"个电脑，共需") +
                     std::to_string(added) + Utf8(u8"个。")),
            std::string::npos)
      << tip;
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SizesAndDifficulties, BotsOfEachDifficulty,
                         testing::Values(Filling{"default", L"入门", "RSINTRO", 1},
                                         Filling{"default", L"新手", "RSBEGINNER", 2},
                                         Filling{"default", L"一般", "RSINTERMEDIATE", 3},
                                         Filling{"capture", L"新手", "EASY", 4},
                                         Filling{"capture", L"一般", "MEDIUM", 5}),
                         [](const testing::TestParamInfo<Filling>& info) {
                           return std::string(info.param.word) + "_" +
                                  std::to_string(info.param.teamSize) + "v" +
                                  std::to_string(info.param.teamSize);
                         });

// With 不加电脑, the list there to choose from, the click makes the lobby alone: its answer
// shows after any bot request would have gone, so nothing needs waiting out.
TEST_F(BotsEndToEnd, NoBotsSendsNoBotRequest) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_NO_FATAL_FAILURE(Choose(kNoBots));
  EXPECT_EQ(MakeLobby(), L"true");
  EXPECT_EQ(sim_.LobbyAnswers().size(), 1u);
  EXPECT_TRUE(sim_.BotLog().empty());
  EXPECT_TRUE(sim_.Requests("/lol-lobby/v1/lobby/custom/bots").empty());
  EXPECT_EQ(app_.Close(), 0u);
}

// The third bot is refused: nothing is asked after it, 创建状态 shows the lobby's own state,
// and the tooltip says how many were added and the client's status and reason.
TEST_F(BotsEndToEnd, ARefusalMidwayStopsTheFilling) {
  ASSERT_TRUE(sim_.Control("bot-refuse-at=3"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_NO_FATAL_FAILURE(Choose(L"新手"));
  EXPECT_EQ(MakeLobby(), L"true");
  std::vector<int> statuses;
  for (const Simulator::BotLogLine& bot : sim_.BotLog()) statuses.push_back(bot.status);
  EXPECT_EQ(statuses, (std::vector<int>{204, 204, 500}));
  const std::string tip = Utf8FromWide(StatusTip(15000));
  for (const std::string& words :
       {Utf8(u8"已添加2个电脑，共需9个。"), Utf8(u8"客户端拒绝了第3个电脑（HTTP 500）"),
        std::string("Failed to add bot: GameServiceException : bot limit")})
    EXPECT_NE(tip.find(words), std::string::npos) << words << " not in: " << tip;
  EXPECT_TRUE(StartEnabled()) << "a lobby was made";
  EXPECT_EQ(app_.Close(), 0u);
}

// 开始游戏 is there only for a lobby the tool made; it says when the start succeeded, and
// otherwise who failed and why, bounded, with 创建状态 false.
TEST_F(BotsEndToEnd, StartSaysWhetherChampionSelectBegan) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_FALSE(BotItems().empty()) << "the client's bot list did not come";
  EXPECT_FALSE(StartEnabled()) << "no lobby of the tool's yet";
  EXPECT_EQ(MakeLobby(), L"true");
  EXPECT_TRUE(WaitFor([&] { return StartEnabled(); }, 5000)) << "the lobby is made";

  // Each start: the client logs it, then the button comes back once the answer is shown.
  const auto start = [&](std::size_t count) {
    app_.Click(kStartButton);
    EXPECT_TRUE(WaitFor([&] { return sim_.BotLog().size() == count; }, 15000));
    EXPECT_TRUE(WaitFor([&] { return StartEnabled(); }, 15000));
    EXPECT_TRUE(sim_.BotLog().back().start && sim_.BotLog().back().status == 200);
    return Utf8FromWide(StatusTip(15000));
  };
  std::string tip = start(1);
  EXPECT_EQ(tip, Utf8(u8"已开始选英雄。"));
  EXPECT_EQ(app_.Text(kStatus), L"true");

  // Fifty players fail, each with a reason of 10,000 characters: the tooltip names the first
  // few, each line whole with its reason cut, and counts the rest.
  ASSERT_TRUE(sim_.Control("start-failed=50\nstart-reason-length=10000"));
  tip = start(2);
  EXPECT_EQ(app_.Text(kStatus), L"false");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at <= tip.size(); at = end + 2) {
    end = std::min(tip.find("\r\n", at), tip.size());
    lines.push_back(tip.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 4u) << tip;
  EXPECT_EQ(lines[0], Utf8(u8"客户端没有开始选英雄。"));
  EXPECT_EQ(lines[1], Utf8(u8"没能开始的玩家："));
  const std::size_t listed = lines.size() - 3;
  for (std::size_t i = 0; i < listed; ++i) {
    const std::string& line = lines[i + 2];
    const std::string start = Utf8(u8"召唤师") + std::to_string(i + 1) + Utf8(u8"：玩家未准备好 r");
    EXPECT_TRUE(line.starts_with(start) && line.ends_with(Utf8(u8"r…")) && line.size() < 1000)
        << "player line " << i + 1 << ": " << line;
  }
  EXPECT_EQ(lines.back(), Utf8(u8"另有") + std::to_string(50 - listed) + Utf8(u8"名玩家没有列出。"))
      << "the tooltip does not end with the count of the players left out";
  EXPECT_EQ(app_.Close(), 0u);
}

// The player of the second client, whose record differs from the first's by its name alone.
const std::string kOtherPlayer = Utf8(u8"另一位召唤师");
const std::wstring kOtherName = L"另一位召唤师#60123";

class BotsOfTwoClients : public BotsEndToEnd {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BotsEndToEnd::SetUp());
    ASSERT_TRUE(other_.available()) << "needs a second simulator in TARNWICK_SIM2_DIR";
    // Started after the first, it is the second of 获取's menu.
    ASSERT_TRUE(other_.Control("reset\ngame-name=" + kOtherPlayer + "\nrestart"));
    other_.ClearLog();
  }
  void TearDown() override { EXPECT_TRUE(other_.Control("reset\ngone")); }

  Simulator other_{L"TARNWICK_SIM2_DIR"};
};

// Another client chosen while the first's lobby is being filled: nothing more goes to the
// first than the bot already on its way, nothing of the filling to the chosen one, and the
// window shows nothing of it.
TEST_F(BotsOfTwoClients, AnotherClientChosenMidwayGetsNothingOfTheFilling) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_NO_FATAL_FAILURE(Choose(L"入门"));
  // Each of the first client's lobby replies takes a second: nine bots take nine.
  ASSERT_TRUE(sim_.Control("lobby-delay-ms=1000"));
  app_.Click(kPracticeButton);
  ASSERT_TRUE(WaitFor([&] { return sim_.BotRequests() >= 1; }, 30000)) << "no bot was added";

  ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
  ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) == kOtherName; }, 15000))
      << Utf8FromWide(app_.Text(kName));
  const std::size_t sent = sim_.BotRequests();
  // The worker gives the button back once it has ended, whoever its answer was for.
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app_.Control(kPracticeButton)); }, 30000))
      << "the filling did not end";
  EXPECT_LE(sim_.BotRequests(), sent + 1) << "bots went on to the client left";
  EXPECT_LT(sim_.BotRequests(), 9u);

  EXPECT_TRUE(other_.BotLog().empty());
  for (const LoggedRequest& request : other_.Requests())
    EXPECT_EQ(request.method, "GET") << request.target;
  EXPECT_EQ(app_.Text(kStatus), L"无");
  EXPECT_FALSE(StartEnabled());
  // The drop-down is the new client's: back at 不加电脑, then its own list.
  EXPECT_EQ(SendMessageW(BotsBox(), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(BotItems().size(), 4u);
  // A tooltip without a text never shows: several times its half second's delay tells.
  EXPECT_EQ(Utf8FromWide(StatusTip(3000)), "");
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
