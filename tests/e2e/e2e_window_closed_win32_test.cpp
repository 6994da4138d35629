// The client's window closed while the client runs: its UI process ends, and its API answers on
// with the same port and password. The player shown stays and clicks and events go on over that
// pair, whichever source gave it; the window opened again with the same pair changes nothing,
// with another pair that is the client's new pair; and a request the client no longer answers
// says that its window is closed, not that a client is still starting.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// A player that only a read over a new pair can bring.
constexpr char8_t kNewPlayerSetting[] = u8"display-name=新的召唤师";
const std::wstring kNewPlayer = L"新的召唤师";

std::string AuthorizationOf(const std::string& password) {
  return "Authorization: Basic " + EncodeBase64("riot:" + password);
}

// A client of one edition (`sources=` of the simulator), followed from the tool's start.
class ClientWindow : public EndToEnd {
 protected:
  void StartWith(const char* edition) {
    ASSERT_TRUE(sim_.Control(std::string("sources=") + edition + "\nrestart"));
    sim_.ClearLog();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
    password_ = sim_.UiOption("--remoting-auth-token=");
    ASSERT_FALSE(password_.empty());
  }
  // A client's sources change only when it starts again: the next test gets one of the default
  // kind.
  void TearDown() override { EXPECT_TRUE(sim_.Control("reset\nrestart")); }

  // Clicks 创建多人训练营; whether the lobby was made over the pair of `password`.
  bool PracticeLobbyMadeWith(const std::string& password) {
    const std::wstring status = ClickForStatus(kPracticeButton, L"无");
    const std::vector<LoggedRequest> lobbies = sim_.Requests(kLobbyPath);
    EXPECT_EQ(status, L"true");
    EXPECT_FALSE(lobbies.empty());
    return status == L"true" && !lobbies.empty() &&
           lobbies.back().CountHeader(AuthorizationOf(password)) == 1;
  }

  std::string password_;  // the API's at the start
};

// The edition that writes a lockfile, whose UI process names the pair too ("both"), and the one
// whose UI process alone names it.
class WindowClosed : public ClientWindow, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartWith(GetParam()));
  }
};

TEST_P(WindowClosed, ThePlayerAndThePairStayAndTheSamePairAgainChangesNothing) {
  ASSERT_TRUE(sim_.Control("ui-close"));
  // The tool is told of the UI process's end at once, by its wait on the process, and reads the
  // pair again then: labels it were to reset would be reset well within this.
  EXPECT_FALSE(WaitFor([&] { return app_.Text(kName) != kGameNameAndTag; }, 3000))
      << "name label: " << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Text(kLevel), L"187");
  EXPECT_TRUE(PracticeLobbyMadeWith(password_)) << "the lobby went to another pair";
  // The event stream opened before the window closed follows on.
  ASSERT_TRUE(sim_.Control("level=188"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"188"; }, 15000))
      << "level label: " << Utf8FromWide(app_.Text(kLevel));

  // The window opens again with the same pair.
  const std::size_t profiles = sim_.Requests(kProfilePath).size();
  const int streams = sim_.StreamsSubscribed();
  ASSERT_TRUE(sim_.Control("ui-open"));
  ASSERT_EQ(sim_.UiOption("--remoting-auth-token="), password_);
  // While the pair is read again the search looks at the process list at its quickest, and a
  // new process changes the list: a session begun for the new UI process would have read the
  // player well within this.
  EXPECT_FALSE(WaitFor([&] { return sim_.Requests(kProfilePath).size() > profiles; }, 3000))
      << "the player was read again";
  EXPECT_EQ(sim_.StreamsSubscribed(), streams) << "another event stream was opened";
  EXPECT_EQ(app_.Text(kName), kGameNameAndTag);
  ASSERT_TRUE(sim_.Control("level=189"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"189"; }, 15000))
      << "level label: " << Utf8FromWide(app_.Text(kLevel));
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_P(WindowClosed, TheWindowOpenedWithAnotherPairGivesTheClientsNewPair) {
  ASSERT_TRUE(sim_.Control("ui-close"));
  EXPECT_TRUE(PracticeLobbyMadeWith(password_));
  const int streams = sim_.StreamsSubscribed();
  // The API moves to the pair the new UI process names.
  ASSERT_TRUE(sim_.Control(Utf8(kNewPlayerSetting) + "\nui-restart"));
  const std::string newPassword = sim_.UiOption("--remoting-auth-token=");
  ASSERT_NE(newPassword, password_);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kNewPlayer; }, 30000))
      << "name label: " << Utf8FromWide(app_.Text(kName));
  EXPECT_TRUE(PracticeLobbyMadeWith(newPassword)) << "the lobby did not go to the new pair";
  ASSERT_TRUE(WaitFor([&] { return sim_.StreamsSubscribed() > streams; }, 30000))
      << "no event stream over the new pair";
  ASSERT_TRUE(sim_.Control("level=201"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"201"; }, 15000))
      << "level label: " << Utf8FromWide(app_.Text(kLevel));
  EXPECT_EQ(app_.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowClosed, testing::Values("both", "command-line"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == 'b' ? "Lockfile" : "CommandLine");
                         });

// Where the client writes no lockfile, nothing tells of a port its API moves to while its window
// is closed: a click still goes to the pair it had, and the failure names why.
class WindowClosedWithoutALockfile : public ClientWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartWith("command-line"));
  }
};

TEST_F(WindowClosedWithoutALockfile, AnUnansweredClickSaysTheWindowIsClosed) {
  ASSERT_TRUE(sim_.Control("ui-close"));
  ASSERT_TRUE(sim_.Control("api-restart"));
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"false");
  EXPECT_TRUE(app_.NoMessageWithin(300)) << "a message box came, as for a client still starting";
  const std::wstring tip = StatusTip(15000);
  EXPECT_NE(tip.find(L"窗口已关闭"), std::wstring::npos) << "tooltip: " << Utf8FromWide(tip);
  EXPECT_EQ(tip.find(L"仍在启动"), std::wstring::npos) << "tooltip: " << Utf8FromWide(tip);

  // The window opens again and names the port the API moved to: the client's new pair.
  ASSERT_TRUE(sim_.Control(Utf8(kNewPlayerSetting) + "\nui-open"));
  const std::string newPassword = sim_.UiOption("--remoting-auth-token=");
  ASSERT_NE(newPassword, password_);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kNewPlayer; }, 30000))
      << "name label: " << Utf8FromWide(app_.Text(kName));
  EXPECT_TRUE(PracticeLobbyMadeWith(newPassword)) << "the lobby did not go to the new pair";
  EXPECT_EQ(StatusTip(15000).find(L"窗口已关闭"), std::wstring::npos)
      << "the open window's lobby is told as one of a closed window";
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
