#include "client/credentials.h"

#include <gtest/gtest.h>

#include "client/fakes.h"

namespace tarnwick {
namespace {

const Text kNotRunning = "游戏未运行";
const Text kLockfileError = "lockfile文件读取错误";
const Text kWrongFile = "请选择正确的文件";
const Text kClientPath = "D:\\游戏\\LeagueClient\\LeagueClient.exe";
const Text kLockfilePath = "D:\\游戏\\LeagueClient\\lockfile";
const ClientCredentials kOld{"1111", "old"};

struct LoadCase {
  const char* name;
  Text exeName;  // of the running process; empty when none runs
  Text pathBox;
  Text lockfile;  // content at `lockfilePath`
  Text lockfilePath;
  bool loaded;
  std::vector<ShownMessage> messages;
  ClientCredentials credentials;  // the pair afterwards
};

TEST(LoadClientCredentials, ReadsMembersThreeAndFourOrLeavesThePair) {
  const LoadCase cases[] = {
      {"no client",
       "",
       kClientPath,
       "a:b:1:2:https",
       kLockfilePath,
       false,
       {{kNotRunning, MessageIcon::kNone}},
       kOld},
      {"client in other letter case",
       "LEAGUECLIENT.EXE",
       kClientPath,
       "LeagueClient:99:54321:pw:https",
       kLockfilePath,
       true,
       {},
       {"54321", "pw"}},
      {"password kept as it stands, line break stays with the last",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:99:54321: p:w:https\r\n",
       kLockfilePath,
       true,
       {},
       {"54321", " p"}},
      {"a lead byte before a colon does not take it in",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:99\x81:54321:\xD6:https",
       kLockfilePath,
       true,
       {},
       {"54321", "\xD6"}},
      {"exactly four members",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:99:54321:pw",
       kLockfilePath,
       false,
       {{kLockfileError, MessageIcon::kNone}},
       kOld},
      {"unreadable lockfile",
       "LeagueClient.exe",
       kClientPath,
       "",
       kLockfilePath,
       false,
       {{kLockfileError, MessageIcon::kNone}},
       kOld},
      {"name in other case is itself the lockfile path",
       "LeagueClient.exe",
       "D:\\LeagueClient\\leagueclient.exe",
       "a:b:1:2:https",
       "D:\\LeagueClient\\leagueclient.exe",
       true,
       {},
       {"1", "2"}},
      {"every occurrence replaced",
       "LeagueClient.exe",
       "D:\\LeagueClient.exe\\LeagueClient.exe",
       "a:b:1:2:c",
       "D:\\lockfile\\lockfile",
       true,
       {},
       {"1", "2"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    if (!c.exeName.empty()) fake.processes.processes = {{100, c.exeName, kClientPath}};
    fake.services.texts[Control::编辑框_路径] = c.pathBox;
    if (!c.lockfile.empty()) fake.files.files[c.lockfilePath] = c.lockfile;
    fake.state.SetCredentials(kOld);

    const std::optional<ClientCredentials> loaded = LoadClientCredentials(fake.program);

    EXPECT_EQ(loaded.has_value(), c.loaded);
    if (loaded) {
      EXPECT_EQ(loaded->clientPort, c.credentials.clientPort);
      EXPECT_EQ(loaded->clientPassword, c.credentials.clientPassword);
    }

    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_EQ(fake.state.Credentials().clientPort, c.credentials.clientPort);
    EXPECT_EQ(fake.state.Credentials().clientPassword, c.credentials.clientPassword);
    EXPECT_EQ(FakeProgram::fetched.size(), c.loaded ? 1u : 0u);
    if (c.exeName.empty()) {
      EXPECT_TRUE(fake.files.reads.empty());
    }
  }
}

// The port goes into the address and the Host header: anything but a plain number there
// could point the request, password included, at another host.
TEST(LoadClientCredentials, PortMustBeADecimalFrom1To65535) {
  struct PortCase {
    Text port;
    bool loaded;
  } const cases[] = {
      {"1", true},
      {"65535", true},
      {"18443", true},
      {"0", false},
      {"65536", false},
      {"99999", false},
      {"018443", false},
      {"", false},
      {" 18443", false},
      {"18443 ", false},
      {"+443", false},
      {"18443\r\n", false},
      {"18443@127.0.0.2", false},
      {"127.0.0.2/x", false},
      {"4\xA3\xB4", false},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.port);
    FakeProgram fake;
    fake.processes.processes = {{100, "LeagueClient.exe", kClientPath}};
    fake.services.texts[Control::编辑框_路径] = kClientPath;
    fake.files.files[kLockfilePath] = ConcatText("LeagueClient:99:", c.port, ":pw:https");
    fake.state.SetCredentials(kOld);

    EXPECT_EQ(LoadClientCredentials(fake.program).has_value(), c.loaded);

    const ClientCredentials after = fake.state.Credentials();
    EXPECT_EQ(after.clientPort, c.loaded ? c.port : kOld.clientPort);
    const std::vector<ShownMessage> refused = {{kLockfileError, MessageIcon::kNone}};
    EXPECT_EQ(fake.services.messages, c.loaded ? std::vector<ShownMessage>{} : refused);
    EXPECT_EQ(FakeProgram::fetched.size(), c.loaded ? 1u : 0u);
  }
}

TEST(LoadClientCredentials, EachSuccessStartsAFetchWithItsOwnCopyOfThePair) {
  FakeProgram fake;
  fake.processes.processes = {{100, "LeagueClient.exe", kClientPath}};
  fake.services.texts[Control::编辑框_路径] = kClientPath;
  fake.files.files[kLockfilePath] = "a:b:1000:first:c";
  ASSERT_TRUE(LoadClientCredentials(fake.program));
  fake.files.files[kLockfilePath] = "a:b:2000:second:c";
  ASSERT_TRUE(LoadClientCredentials(fake.program));
  fake.files.files[kLockfilePath] = "a:b";
  ASSERT_FALSE(LoadClientCredentials(fake.program));
  // Releasing the state (the window closed) leaves the fetches their own copies.
  ReleaseClientState(fake.state);

  ASSERT_EQ(FakeProgram::fetched.size(), 2u);
  EXPECT_EQ(FakeProgram::fetched[0].clientPort, "1000");
  EXPECT_EQ(FakeProgram::fetched[0].clientPassword, "first");
  EXPECT_EQ(FakeProgram::fetched[1].clientPort, "2000");
  EXPECT_EQ(FakeProgram::fetched[1].clientPassword, "second");
}

struct LocateCase {
  const char* name;
  std::vector<FakeProcess> processes;
  Text lockfilePath;  // where a good lockfile lies
  Text pathBoxAfter;
  std::vector<ShownMessage> messages;
  std::size_t fetches;
};

TEST(LocateClient, ShowsThePathAndLoadsTheLockfileBesideIt) {
  const Text initial = "D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClient.exe";
  const Text initialLockfile = "D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile";
  const LocateCase cases[] = {
      {"no client", {}, initialLockfile, initial, {{kNotRunning, MessageIcon::kNone}}, 0},
      {"client path read",
       {{7, "LeagueClient.exe", kClientPath}},
       kLockfilePath,
       kClientPath,
       {},
       1},
      {"client path unreadable: lockfile beside the box's text",
       {{7, "leagueclient.exe", ""}},
       initialLockfile,
       initial,
       {},
       1},
      {"client path read but no lockfile there",
       {{7, "LeagueClient.exe", kClientPath}},
       initialLockfile,
       kClientPath,
       {{kLockfileError, MessageIcon::kNone}},
       0},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.processes.processes = c.processes;
    fake.services.texts[Control::编辑框_路径] = initial;
    fake.files.files[c.lockfilePath] = "a:b:1:2:c";

    LocateClient(fake.program);

    EXPECT_EQ(fake.services.texts[Control::编辑框_路径], c.pathBoxAfter);
    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_EQ(FakeProgram::fetched.size(), c.fetches);
    if (c.processes.empty()) {
      EXPECT_TRUE(fake.files.reads.empty());
    }
  }
}

TEST(OnMainWindowCreated, ShowsTheWindowThenTellsOnceThatNoClientRuns) {
  FakeProgram fake;
  OnMainWindowCreated(fake.program);
  EXPECT_EQ(fake.services.showMainWindowCalls, 1);
  EXPECT_EQ(fake.services.messages, (std::vector<ShownMessage>{{kNotRunning, MessageIcon::kNone}}));
}

struct ChooseCase {
  const char* name;
  Text chosen;
  Text pathBoxAfter;
  std::vector<ShownMessage> messages;
};

TEST(ChooseClientManually, AcceptsOnlyPathsNamingTheExecutable) {
  const Text before = "C:\\before\\LeagueClient.exe";
  const Text exe = "E:\\英雄联盟\\LeagueClient\\LeagueClient.exe";
  const ChooseCase cases[] = {
      {"the executable", exe, exe, {}},
      {"cancelled", "", before, {{kWrongFile, MessageIcon::kStop}}},
      {"a folder", "E:\\英雄联盟\\LeagueClient", before, {{kWrongFile, MessageIcon::kStop}}},
      {"name anywhere in the path",
       "E:\\LeagueClient.exe.d\\x.txt",
       "E:\\LeagueClient.exe.d\\x.txt",
       {}},
      {"name in other case", "E:\\x\\leagueclient.exe", before, {{kWrongFile, MessageIcon::kStop}}},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.services.texts[Control::编辑框_路径] = before;
    fake.browser.answer = c.chosen;

    ChooseClientManually(fake.program);

    ASSERT_EQ(fake.browser.requests.size(), 1u);
    const BrowseRequest& request = fake.browser.requests[0];
    EXPECT_EQ(request.title, "选择文件（LeagueClient.exe）");
    EXPECT_EQ(request.initialPath, "E:\\英雄联盟\\LeagueClient");
    EXPECT_TRUE(request.newStyle);
    EXPECT_TRUE(request.includeFiles);
    EXPECT_FALSE(request.editBox);
    EXPECT_EQ(request.ownerWindow, nullptr);
    EXPECT_EQ(fake.services.texts[Control::编辑框_路径], c.pathBoxAfter);
    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_TRUE(FakeProgram::fetched.empty());
  }
}

TEST(BrowseRequest, DefaultTitle) {
  EXPECT_EQ(BrowseRequest{}.title, "请选择一个文件夹");
}

}  // namespace
}  // namespace tarnwick
