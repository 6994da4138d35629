// Several clients at once, of each edition: the one the player chose from 获取's menu or by
// path is the one followed, whatever the others do, also when it is chosen before it has its
// pair; no answer or event of another reaches the window, nor does a lobby made for another
// stay in 创建状态; the menu opens while a client does not answer; and the diagnosis names
// every client without a password.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// The player of the second client, whose record differs from the first's by its name alone.
const std::string kOtherPlayer = Utf8(u8"另一位召唤师");
const std::wstring kOtherName = L"另一位召唤师#60123";

// Settings of a client that holds its pair back, its UI process or its lockfile not there
// yet, as a client still starting, until the test gives it `pair-now`: no race with a delay.
const std::string kPairHeld = "ui-delay-ms=600000\nlockfile-delay-ms=600000";

// Two clients of one edition (`sources=` of the simulator): lockfile or command-line.
class TwoClients : public EndToEnd {
 protected:
  explicit TwoClients(const char* edition = "lockfile") : edition_(edition) {}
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
  // are the second's too, `firstSettings` the first's.
  void StartBoth(const std::string& otherSettings = "", const std::string& firstSettings = "") {
    const std::string sources = std::string("sources=") + edition_ + "\n";
    ASSERT_TRUE(sim_.Control(sources + firstSettings + "\nrestart"));
    ASSERT_TRUE(other_.Control("reset\n" + sources + "game-name=" + kOtherPlayer + "\n" +
                               otherSettings + "\nrestart"));
    sim_.ClearLog();
    other_.ClearLog();
  }

  // Whether the path box names the client `sim` runs.
  bool ShowsPathOf(const Simulator& sim) {
    return lstrcmpiW(app_.Text(kPathBox).c_str(), sim.ClientPath().c_str()) == 0;
  }
  // What the window shows of the client followed, for a failure's message.
  std::string Shown() {
    return "name " + Utf8FromWide(app_.Text(kName)) + ", level " + Utf8FromWide(app_.Text(kLevel)) +
           ", path " + Utf8FromWide(app_.Text(kPathBox));
  }
  bool ShowsStartTexts() {
    return app_.Text(kName) == kUnknownName && app_.Text(kLevel) == kNoLevel &&
           app_.Text(kExperience) == kNoExperience;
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

  const char* edition_;
  Simulator other_{L"TARNWICK_SIM2_DIR"};
};

std::string EditionName(const char* edition) {
  return edition[0] == 'l' ? "Lockfile" : "CommandLine";
}

class SeveralClients : public TwoClients, public testing::WithParamInterface<const char*> {
 protected:
  SeveralClients() : TwoClients(GetParam()) {}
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

// Two clients starting at once, neither with its pair yet, and the player chooses the second:
// the first to give its pair is the first, and it must not be taken for the choice.
TEST_P(SeveralClients, TheSecondOfTwoStartingTogetherIsFollowedOnceItsPairComes) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kPairHeld, kPairHeld));
  ASSERT_NO_FATAL_FAILURE(app_.Start());
  ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
  EXPECT_EQ(Utf8FromWide(app_.AnswerMessage().text), Utf8FromWide(kClientStarting));
  EXPECT_TRUE(ShowsPathOf(other_)) << Shown();

  ASSERT_TRUE(sim_.Control("pair-now"));
  // What must not come is given time to come: the search looks every 750 ms, and at its
  // quickest while a client starts, so several looks pass.
  EXPECT_FALSE(
      WaitFor([&] { return app_.Text(kName) == kGameNameAndTag || ShowsPathOf(sim_); }, 3000))
      << "the first client to give its pair was followed, not the one chosen: " << Shown();

  ASSERT_TRUE(other_.Control("pair-now"));
  bool firstShown = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        firstShown = firstShown || app_.Text(kName) == kGameNameAndTag;
        return app_.Text(kName) == kOtherName;
      },
      30000))
      << "the chosen client's player did not come: " << Shown();
  EXPECT_FALSE(firstShown) << "the first client's player showed";
  EXPECT_TRUE(ShowsPathOf(other_)) << Shown();
  EXPECT_EQ(app_.Close(), 0u);
}

// What the menu reader (menu_reader_win32.cpp) sends back from inside the tool.
std::wstring gMenuItems;
LRESULT CALLBACK ReceiveMenuItems(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  gMenuItems.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
  return TRUE;
}

// The item texts of the menu `button` opens, as the menu holds them; the menu is closed again.
// Another process cannot read a menu's items under Wine, so a hook on the tool's window thread
// loads the reader there, which sends them back to a window of this thread.
std::vector<std::wstring> MenuItems(App& app, int button) {
  const std::wstring readerPath = WindowsPathFromEnvironment(L"TARNWICK_MENU_READER");
  const HMODULE reader = LoadLibraryW(readerPath.c_str());
  const auto hook = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(reader ? GetProcAddress(reader, "ReadMenuHook") : nullptr));
  EXPECT_NE(hook, nullptr) << "no menu reader in TARNWICK_MENU_READER";
  std::vector<std::wstring> items;
  if (!hook) return items;
  const DWORD thread = GetWindowThreadProcessId(app.window(), nullptr);
  const UniqueNullable<HHOOK, UnhookWindowsHookEx> hooked(
      SetWindowsHookExW(WH_CALLWNDPROC, hook, reader, thread));
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ReceiveMenuItems;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TarnwickTestMenuItems";
  RegisterClassW(&windowClass);
  const UniqueNullable<HWND, DestroyWindow> receiver(
      CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                      windowClass.hInstance, nullptr));
  EXPECT_TRUE(hooked && receiver) << "error " << GetLastError();

  app.Click(button);
  DWORD processId = 0;
  GetWindowThreadProcessId(app.window(), &processId);
  const HWND menuWindow = WaitFor(
      [&]() -> HWND {
        for (HWND w : TopWindows(processId, L"#32768")) return w;
        return nullptr;
      },
      10000);
  if (!menuWindow) return items;
  // The reader answers within this message, while this thread waits for it.
  gMenuItems.clear();
  DWORD_PTR result = 0;
  SendMessageTimeoutW(menuWindow, RegisterWindowMessageW(L"TarnwickTestReadMenu"),
                      reinterpret_cast<WPARAM>(receiver.get()), 0, SMTO_NORMAL, 10000, &result);
  for (std::size_t at = 0, end; (end = gMenuItems.find(L'\0', at)) != std::wstring::npos;
       at = end + 1)
    items.push_back(gMenuItems.substr(at, end - at));
  PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitFor([&] { return !IsWindowVisible(menuWindow); }, 10000);
  return items;
}

// A menu item's text as the menu draws it: "&&" is one '&', a single '&' underlines the next
// character and is not drawn (written here as '_'), and a tab starts the accelerator column
// (written as "|").
std::wstring AsDrawn(const std::wstring& item) {
  std::wstring drawn;
  for (std::size_t i = 0; i < item.size(); ++i) {
    if (item[i] == L'&' && i + 1 < item.size() && item[i + 1] == L'&') {
      drawn += L'&';
      ++i;
    } else if (item[i] == L'&') {
      drawn += L'_';
    } else if (item[i] == L'\t') {
      drawn += L'|';
    } else {
      drawn += item[i];
    }
  }
  return drawn;
}

// Players' names and clients' folders are the client's and the file system's text, not the
// menu's markup: an '&' shows as itself, and a tab or a line break as a space.
TEST_P(SeveralClients, NamesAndFoldersShowAsTheyAreInTheMenu) {
  const std::string name = "A&B\tC\r\nD";
  ASSERT_NO_FATAL_FAILURE(
      StartBoth("folder=" + Utf8(u8"英雄&联盟/LeagueClient") + "\ngame-name-hex=" + Hex(name)));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::wstring path = other_.ClientPath();
  const std::wstring folder = path.substr(0, path.rfind(L'\\'));

  // The first menu shows the other client's folder, its player not read yet, and asks for it.
  std::vector<std::wstring> items = MenuItems(app_, kLocate);
  ASSERT_EQ(items.size(), 2u) << "the menu's items could not be read";
  EXPECT_EQ(Utf8FromWide(AsDrawn(items[1])), Utf8FromWide(folder));
  ASSERT_TRUE(WaitFor([&] { return !other_.Requests(kProfilePath).empty(); }, 15000))
      << "the other client's player was not asked for";
  // The answer is taken on the tool's side a moment after the client has logged the request;
  // then the item names the player, with its tag line.
  const std::wstring shownName = L"A&B C  D#60123";
  EXPECT_TRUE(WaitFor(
      [&] {
        items = MenuItems(app_, kLocate);
        return items.size() == 2 && items[1].find(L"#60123") != std::wstring::npos;
      },
      15000));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Utf8FromWide(AsDrawn(items[1])), Utf8FromWide(shownName));
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, SeveralClients, testing::Values("lockfile", "command-line"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return EditionName(info.param);
                         });

// How the player chooses a client: from 获取's menu, or by typing its path and 初始化.
enum class Choice { kMenu, kPathAndInit };

class ChoiceOfAClient : public TwoClients,
                        public testing::WithParamInterface<std::tuple<const char*, Choice>> {
 protected:
  ChoiceOfAClient() : TwoClients(std::get<0>(GetParam())) {}
  // Chooses the second client (the second item of the menu: they are listed in the order they
  // started).
  void ChooseOther() {
    if (std::get<1>(GetParam()) == Choice::kMenu) {
      ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
    } else {
      app_.SetText(kPathBox, other_.ClientPath());
      app_.Click(kInit);
    }
  }
};

// A client chosen while it has no pair yet, the other one followed until then: the other's
// player leaves the labels at once, and the chosen one's comes with its pair, without a click.
TEST_P(ChoiceOfAClient, MadeBeforeTheClientHasItsPairIsKept) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kPairHeld));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_NO_FATAL_FAILURE(ChooseOther());
  EXPECT_EQ(Utf8FromWide(app_.AnswerMessage().text), Utf8FromWide(kClientStarting));
  EXPECT_TRUE(ShowsPathOf(other_)) << Shown();
  // The chosen client has no player to show yet: the labels show their start texts.
  EXPECT_TRUE(WaitFor([&] { return ShowsStartTexts(); }, 5000))
      << "the other client's player under the chosen path: " << Shown();

  // An event of the first client must not bring its player back meanwhile.
  ASSERT_TRUE(sim_.Control("level=77"));
  ASSERT_TRUE(other_.Control("pair-now"));
  bool firstShown = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        firstShown =
            firstShown || app_.Text(kName) == kGameNameAndTag || app_.Text(kLevel) == L"77";
        return app_.Text(kName) == kOtherName;
      },
      30000))
      << "the chosen client's player did not come: " << Shown();
  EXPECT_FALSE(firstShown) << "the first client's player came back";
  EXPECT_TRUE(ShowsPathOf(other_)) << Shown();
  EXPECT_EQ(app_.Text(kLevel), L"187");
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EditionsAndChoices, ChoiceOfAClient,
                         testing::Combine(testing::Values("lockfile", "command-line"),
                                          testing::Values(Choice::kMenu, Choice::kPathAndInit)),
                         [](const testing::TestParamInfo<std::tuple<const char*, Choice>>& info) {
                           return EditionName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == Choice::kMenu ? "FromTheMenu"
                                                                            : "ByPath");
                         });

// How the client of a lobby the tool made is left: it ends, or the player chooses another.
enum class Leaving { kClientEnds, kAnotherChosen };

class LobbyOfTheClient : public TwoClients,
                         public testing::WithParamInterface<std::tuple<const char*, Leaving>> {
 protected:
  LobbyOfTheClient() : TwoClients(std::get<0>(GetParam())) {}
};

// 创建状态 speaks of the lobby the tool made for the client followed: once that client is no
// longer followed, it and its tooltip go back to their start texts together.
TEST_P(LobbyOfTheClient, StatusGoesWithTheClient) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  EXPECT_FALSE(StatusTip(15000).empty()) << "no tooltip for the lobby made";

  if (std::get<1>(GetParam()) == Leaving::kClientEnds) {
    ASSERT_TRUE(sim_.Control("gone"));
  } else {
    ASSERT_TRUE(ChooseFromMenu(kLocate, {VK_DOWN, VK_DOWN, VK_RETURN}));
  }
  // The one still running, or the one chosen, is followed.
  ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) == kOtherName; }, 15000)) << Shown();
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"无"; }, 5000))
      << "the lobby status of a client no longer followed: " << Utf8FromWide(app_.Text(kStatus));
  // A tooltip without a text never shows: several times its half second's delay tells.
  EXPECT_EQ(Utf8FromWide(StatusTip(3000)), "");
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EditionsAndLeavings, LobbyOfTheClient,
    testing::Combine(testing::Values("lockfile", "command-line"),
                     testing::Values(Leaving::kClientEnds, Leaving::kAnotherChosen)),
    [](const testing::TestParamInfo<std::tuple<const char*, Leaving>>& info) {
      return EditionName(std::get<0>(info.param)) +
             (std::get<1>(info.param) == Leaving::kClientEnds ? "ClientEnds" : "AnotherChosen");
    });

}  // namespace
}  // namespace tarnwick
