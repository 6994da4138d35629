// The client that names its API's port and password on its UI process's command line, as the
// Chinese servers' edition does, with no lockfile; and one that names them in both places.
#include <windows.h>

#include <tlhelp32.h>

#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// How many UI processes of the client run, by their executable's name.
int UiProcessCount() {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry))
    count += lstrcmpiW(entry.szExeFile, L"LeagueClientUx.exe") == 0;
  return count;
}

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

// A crashed client's UI process can outlive it, naming the same folder, its pair stale. The
// client that starts next is tied to a UI process by its folder alone and starts its own some
// seconds after itself: until then the old one is the only UI process there, and the tool must
// take nothing from it.
TEST_F(EndToEndUiProcess, UiProcessOfAnEndedClientIsNeverUsed) {
  ASSERT_TRUE(sim_.Control("reset\nsources=command-line\nui-app-pid=0\nui-linger=1\nrestart"));
  const std::string oldToken = sim_.UiOption("--remoting-auth-token=");
  ASSERT_FALSE(oldToken.empty());
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::size_t before = sim_.Requests().size();

  const std::wstring newPlayer = L"新的召唤师";
  ASSERT_TRUE(sim_.Control(Utf8(u8"display-name=新的召唤师\nui-delay-ms=4000\nrestart")));
  // The labels go back to their start texts once the tool has seen the client end; from then
  // on the old player never shows again, and the new one shows once its UI process runs.
  ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) != kGameNameAndTag; }, 30000))
      << "the ended client's player still shows";
  bool oldPlayerShown = false;
  const bool newPlayerShown = WaitFor(
      [&] {
        const std::wstring name = app_.Text(kName);
        oldPlayerShown = oldPlayerShown || name == kGameNameAndTag;
        return name == newPlayer;
      },
      90000);
  EXPECT_FALSE(oldPlayerShown) << "the ended client's player came back";
  EXPECT_TRUE(newPlayerShown) << "name label: " << Utf8FromWide(app_.Text(kName));
  const std::string newToken = sim_.UiOption("--remoting-auth-token=");
  ASSERT_NE(newToken, oldToken);

  const std::string oldAuthorization = "Authorization: Basic " + EncodeBase64("riot:" + oldToken);
  const std::vector<LoggedRequest> requests = sim_.Requests();
  int stale = 0;
  for (std::size_t i = before; i < requests.size(); ++i)
    stale += requests[i].CountHeader(oldAuthorization);
  EXPECT_EQ(stale, 0) << "requests sent with the ended client's password";
  const std::vector<LoggedRequest> profiles = sim_.Requests(kProfilePath);
  ASSERT_FALSE(profiles.empty());
  EXPECT_EQ(profiles.back().CountHeader("Authorization: Basic " + EncodeBase64("riot:" + newToken)),
            1);
  EXPECT_FALSE(sim_.LauncherReached());
  EXPECT_EQ(app_.Close(), 0u);
}

// The client's UI process restarts with a new pair while the client runs on: the API moves to
// the new port, the old one stops answering. The labels follow with no click.
TEST_F(EndToEndUiProcess, UiProcessRestartedWithANewPairIsFollowed) {
  ASSERT_TRUE(sim_.Control("reset\nsources=command-line\nrestart"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(app_.Text(kLevel), L"187");

  // Values that only a read over the new pair can bring: they are no event of the old stream.
  const std::wstring newPlayer = L"新的召唤师";
  const int streams = sim_.StreamsSubscribed();
  ASSERT_TRUE(sim_.Control(Utf8(u8"display-name=新的召唤师\nui-restart")));
  const std::string newToken = sim_.UiOption("--remoting-auth-token=");
  const std::string newAuthorization = "Authorization: Basic " + EncodeBase64("riot:" + newToken);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == newPlayer; }, 60000))
      << "name label: " << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Text(kLevel), L"187");
  const std::vector<LoggedRequest> profiles = sim_.Requests(kProfilePath);
  ASSERT_FALSE(profiles.empty());
  EXPECT_EQ(profiles.back().CountHeader(newAuthorization), 1);

  // The event stream follows the new pair too.
  ASSERT_TRUE(WaitFor([&] { return sim_.StreamsSubscribed() > streams; }, 30000))
      << "no event stream over the new pair";
  ASSERT_TRUE(sim_.Control("level=201"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"201"; }, 30000))
      << "level label: " << Utf8FromWide(app_.Text(kLevel));
  EXPECT_EQ(app_.Close(), 0u);
}

// A UI process that restarts before its predecessor has exited: for a while both run, the
// older naming the old pair, whose port no longer answers. The newer's pair is taken at once:
// no click, and no waiting for the older to end.
TEST_F(EndToEndUiProcess, NewerUiProcessIsFollowedWhileTheOlderStillRuns) {
  ASSERT_TRUE(sim_.Control("reset\nsources=command-line\nrestart"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::string oldToken = sim_.UiOption("--remoting-auth-token=");

  // A player that only a read over the new pair can bring.
  const std::wstring newPlayer = L"新的召唤师";
  ASSERT_TRUE(sim_.Control(Utf8(u8"display-name=新的召唤师\nui-restart-overlap")));
  const std::string newToken = sim_.UiOption("--remoting-auth-token=");
  ASSERT_NE(newToken, oldToken);
  const std::string newAuthorization = "Authorization: Basic " + EncodeBase64("riot:" + newToken);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == newPlayer; }, 30000))
      << "name label: " << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(UiProcessCount(), 2) << "the older UI process is no longer there beside the newer";
  const std::vector<LoggedRequest> profiles = sim_.Requests(kProfilePath);
  ASSERT_FALSE(profiles.empty()) << "no request reached the new pair's port";
  EXPECT_EQ(profiles.back().CountHeader(newAuthorization), 1);

  // The lobby goes to the new pair too.
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  const std::vector<LoggedRequest> lobbies = sim_.Requests(kLobbyPath);
  ASSERT_FALSE(lobbies.empty());
  EXPECT_EQ(lobbies.back().CountHeader(newAuthorization), 1);
  EXPECT_TRUE(sim_.Control("ui-old-end"));
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
