// The client that names its API's port and password on its UI process's command line, as the
// Chinese servers' edition does, with no lockfile; and one that names them in both places.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// A client's sources change only when it starts again: the next test gets a client of the
// default kind, whatever this one left.
class EndToEndUiProcess : public EndToEnd {
 protected:
  void TearDown() override { EXPECT_TRUE(sim_.Control("reset\nrestart")); }
};

TEST_F(EndToEndUiProcess, ClientWithoutALockfileIsFoundThroughItsUiProcess) {
  // Its folder has Chinese characters and a space, as the launcher installs it.
  ASSERT_TRUE(
      sim_.Control(Utf8(u8"reset\nsources=command-line\n"
                        u8"folder=游戏 目录/英雄联盟/LeagueClient\nrestart")));
  ASSERT_FALSE(sim_.Lockfile()) << "the client wrote a lockfile";
  const std::string token = sim_.UiOption("--remoting-auth-token=");
  ASSERT_FALSE(token.empty());
  sim_.ClearLog();

  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(lstrcmpiW(app_.Text(kPathBox).c_str(), sim_.ClientPath().c_str()), 0)
      << Utf8FromWide(app_.Text(kPathBox));
  EXPECT_EQ(app_.Text(kLevel), L"187");
  EXPECT_TRUE(app_.NoMessageWithin(300));
  const std::string authorization = "Authorization: Basic " + EncodeBase64("riot:" + token);
  EXPECT_EQ(sim_.Requests(kProfilePath).back().CountHeader(authorization), 1);

  // Today's client: the practice lobby names its custom queue; the event stream follows.
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  const auto answers = sim_.LobbyAnswers();
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back().first, 200);
  EXPECT_NE(answers.back().second.find("\"queueId\":3140"), std::string::npos);
  ASSERT_TRUE(sim_.Control("level=188"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"188"; }, 15000));

  EXPECT_FALSE(sim_.LauncherReached()) << "a request went to the launcher's port";
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEndUiProcess, ClientWithBothSourcesIsFoundByItsLockfile) {
  ASSERT_TRUE(sim_.Control("reset\nsources=both\nrestart"));
  ASSERT_TRUE(sim_.Lockfile());
  ASSERT_EQ(sim_.UiOption("--remoting-auth-token="), sim_.LockfileMember(4));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  EXPECT_FALSE(sim_.LauncherReached());
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
