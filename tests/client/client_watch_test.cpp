#include "client/client_watch.h"

#include <gtest/gtest.h>

#include "client/credentials.h"
#include "client/fakes.h"

namespace tarnwick {
namespace {

const Text kClientPath = "D:\\游戏\\LeagueClient\\LeagueClient.exe";
const Text kLockfilePath = "D:\\游戏\\LeagueClient\\lockfile";

struct WatchedClient : FakeProgram {
  ClientWatch watch{program};

  WatchedClient() {
    services.texts[Control::编辑框_路径] = "C:\\typed\\LeagueClient.exe";
    for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
      services.texts[label] = "shown";
  }
  void Start(std::uint32_t processId, const Text& lockfile) {
    processes.processes = {{processId, "LeagueClient.exe", kClientPath}};
    if (lockfile.empty()) {
      files.files.erase(kLockfilePath);
    } else {
      files.files[kLockfilePath] = lockfile;
    }
  }
  bool LabelsAtStart() {
    return services.texts[Control::标签_名] == "未知" &&
           services.texts[Control::标签_等级] == "0000" &&
           services.texts[Control::标签_经验] == "00/00";
  }
};

TEST(ClientWatch, ClientStartedLaterLoadsWithoutAWord) {
  WatchedClient fake;
  fake.watch.Tick();
  EXPECT_TRUE(FakeProgram::fetched.empty());

  // The process runs before its lockfile is written: nothing yet, and no message.
  fake.Start(7, "");
  fake.watch.Tick();
  EXPECT_EQ(fake.services.texts[Control::编辑框_路径], kClientPath);
  EXPECT_TRUE(FakeProgram::fetched.empty());
  fake.files.files[kLockfilePath] = "LeagueClient:7:5000:pw:https";
  fake.watch.Tick();
  fake.watch.Tick();
  ASSERT_EQ(FakeProgram::fetched.size(), 1u);
  EXPECT_EQ(FakeProgram::fetched[0], (ClientCredentials{"5000", "pw"}));
  EXPECT_EQ(fake.state.Credentials(), (ClientCredentials{"5000", "pw"}));
  EXPECT_TRUE(fake.services.messages.empty());
}

TEST(ClientWatch, ClientFoundAtStartIsNotFetchedAgain) {
  WatchedClient fake;
  fake.Start(7, "LeagueClient:7:5000:pw:https");
  fake.services.texts[Control::编辑框_路径] = kClientPath;
  LocateClient(fake.program);
  fake.watch.Tick();
  fake.watch.Tick();
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);
}

TEST(ClientWatch, ExitPutsTheStartTextsBackAndARestartIsPickedUp) {
  for (const bool waitable : {true, false}) {
    SCOPED_TRACE(waitable ? "waited on" : "seen in the process table");
    WatchedClient fake;
    fake.processes.waitable = waitable;
    fake.Start(7, "LeagueClient:7:5000:pw:https");
    fake.watch.Tick();
    ASSERT_EQ(FakeProgram::fetched.size(), 1u);

    fake.processes.End(7);
    fake.services.RunWindowRoutines();
    fake.files.files.erase(kLockfilePath);
    if (!waitable) fake.watch.Tick();
    EXPECT_TRUE(fake.LabelsAtStart());
    EXPECT_EQ(fake.state.Credentials(), ClientCredentials{});
    fake.watch.Tick();
    EXPECT_EQ(FakeProgram::fetched.size(), 1u);

    fake.Start(9, "LeagueClient:9:6000:new:https");
    fake.watch.Tick();
    ASSERT_EQ(FakeProgram::fetched.size(), 2u);
    EXPECT_EQ(FakeProgram::fetched[1], (ClientCredentials{"6000", "new"}));
    EXPECT_TRUE(fake.services.messages.empty());
  }
}

TEST(ClientWatch, ExitOfAProcessNoLongerFollowedChangesNothing) {
  WatchedClient fake;
  fake.Start(7, "LeagueClient:7:5000:pw:https");
  fake.watch.Tick();
  fake.watch.OnClientExited(3);
  EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
}

}  // namespace
}  // namespace tarnwick
