// Several clients at once, of each edition: the one the player chose from 获取's menu is the
// one followed, whatever the others do; no answer or event of another reaches the window; the
// menu opens while a client does not answer; and the diagnosis names every client without a
// password.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// The player of the second client, whose record differs from the first's by its name alone.
const std::string kOtherPlayer = Utf8(u8"另一位召唤师");
const std::wstring kOtherName = L"另一位召唤师#60123";

class SeveralClients : public EndToEnd, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EndToEnd::SetUp());
    ASSERT_TRUE(other_.available()) << "needs a second simulator in TARNWICK_SIM2_DIR";
  }
  // The second client ends; the first is again of the default kind for the next test.
  void TearDown() override {
    EXPECT_TRUE(other_.Control("reset\ngone"));
    EXPECT_TRUE(sim_.Control("reset\nrestart"));
  }

  // Both clients of the test's edition, the second started after the first; `otherSettings`
  // are the second's too.
  void StartBoth(const std::string& otherSettings = "") {
    const std::string sources = std::string("sources=") + GetParam() + "\n";
    ASSERT_TRUE(sim_.Control(sources + "restart"));
    ASSERT_TRUE(other_.Control("reset\n" + sources + "game-name=" + kOtherPlayer + "\n" +
                               otherSettings + "\nrestart"));
    sim_.ClearLog();
    other_.ClearLog();
  }

  // What would give a client's pair away: the password of its API and its header, and the
  // launcher's token its UI process's line names first.
  static std::vector<std::string> Secrets(const Simulator& sim) {
    std::vector<std::string> secrets;
    for (const std::string& secret : {sim.LockfileMember(4), sim.UiOption("--remoting-auth-token="),
                                      sim.UiOption("--riotclient-auth-token=")}) {
      if (secret.empty()) continue;
      secrets.push_back(secret);
      secrets.push_back(EncodeBase64("riot:" + secret));
    }
    return secrets;
  }

  // The diagnosis the system menu's item copies, in UTF-8.
  std::string CopyDiagnosis() {
    constexpr WPARAM kCopyDiagnosisCommand = 0x0100;
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    PostMessageW(app_.window(), WM_SYSCOMMAND, kCopyDiagnosisCommand, 0);
    std::string text;
    WaitFor(
        [&] {
          if (!OpenClipboard(nullptr)) return false;
          if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
              text = Utf8FromWide(wide);
              GlobalUnlock(data);
            }
          }
          CloseClipboard();
          return !text.empty();
        },
        10000);
    return text;
  }

  // Waits until the stream of the client `sim` runs has subscribed and read the player.
  static bool StreamOpened(const Simulator& sim) {
    return WaitFor(
        [&] { return sim.StreamsSubscribed() >= 1 && sim.Requests(kProfilePath).size() >= 2; },
        20000);
  }

  Simulator other_{L"TARNWICK_SIM2_DIR"};
};

TEST_P(SeveralClients, TheChosenClientIsFollowedAndNothingOfTheOtherReachesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  const std::vector<std::string> secrets = [&] {
    std::vector<std::string> all = Secrets(sim_), other = Secrets(other_);
    all.insert(all.end(), other.begin(), other.end());
    return all;
  }();
  // Until the player chooses, the first found: the one that started first.
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  other_.ClearLog();

  // 获取's menu lists them in the order they started; the second item is the other client.
  ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
  ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) == kOtherName; }, 15000))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(lstrcmpiW(app_.Text(kPathBox).c_str(), other_.ClientPath().c_str()), 0)
      << Utf8FromWide(app_.Text(kPathBox));
  ASSERT_TRUE(StreamOpened(other_)) << "no event stream of the chosen client";
  sim_.ClearLog();

  // An event of the first client never reaches the labels; the chosen one's does.
  ASSERT_TRUE(sim_.Control("level=77"));
  ASSERT_TRUE(other_.Control("level=99"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"99"; }, 15000));
  // What is to stay away is given time to come: the first client's event left first.
  Sleep(1000);
  EXPECT_EQ(app_.Text(kLevel), L"99");

  // The lobby is the chosen client's.
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  EXPECT_EQ(other_.LobbyAnswers().size(), 1u);

  // The first client ends and starts again: the choice stays.
  ASSERT_TRUE(sim_.Control("restart"));
  // The search looks every 750 ms, and at once while a client starts: several looks pass.
  Sleep(3000);
  EXPECT_EQ(app_.Text(kName), kOtherName);
  EXPECT_EQ(lstrcmpiW(app_.Text(kPathBox).c_str(), other_.ClientPath().c_str()), 0);
  EXPECT_TRUE(sim_.Requests().empty()) << "a request reached the client not chosen";
  EXPECT_TRUE(sim_.LobbyAnswers().empty());

  // The diagnosis names both clients, the chosen one as followed, and no pair of any.
  const std::string diagnosis = CopyDiagnosis();
  EXPECT_NE(diagnosis.find(Utf8(u8"游戏客户端: 2 个")), std::string::npos) << diagnosis;
  EXPECT_NE(diagnosis.find(Utf8(u8" (正在跟随)")), std::string::npos) << diagnosis;
  for (const std::vector<std::string>& pairs : {secrets, Secrets(sim_)})
    for (const std::string& secret : pairs)
      EXPECT_EQ(diagnosis.find(secret), std::string::npos) << "the diagnosis holds " << secret;

  // The chosen client ends: the one still running is followed.
  ASSERT_TRUE(other_.Control("gone"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_P(SeveralClients, TheMenuOpensWhileAClientDoesNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("profile-hang=1"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  // The first menu asks the other client for its player, which never answers; the window
  // goes on answering and opens the menu again at once.
  ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_ESCAPE}));
  ASSERT_TRUE(WaitFor([&] { return !other_.Requests(kProfilePath).empty(); }, 15000))
      << "the other client's player was not asked for";
  ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
  EXPECT_TRUE(WaitFor(
      [&] { return lstrcmpiW(app_.Text(kPathBox).c_str(), other_.ClientPath().c_str()) == 0; },
      5000))
      << Utf8FromWide(app_.Text(kPathBox));
  // Its player comes once it answers.
  ASSERT_TRUE(other_.Control("profile-hang=0"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kOtherName; }, 30000))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, SeveralClients, testing::Values("lockfile", "command-line"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.param[0] == 'l' ? std::string("Lockfile")
                                                       : std::string("CommandLine");
                         });

}  // namespace
}  // namespace tarnwick
