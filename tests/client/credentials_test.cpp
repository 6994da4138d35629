#include "client/credentials.h"

#include <gtest/gtest.h>

#include "client/fakes.h"

namespace tarnwick {
namespace {

// A u8 literal has its own character type in C++20, so its bytes are copied unchanged into a
// std::string. This keeps paths UTF-8 whatever encoding the plain literals are compiled to.
std::string U8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

const Text kNotRunning = "游戏未运行";
const Text kLockfileError = "lockfile文件读取错误";
const Text kWrongFile = "请选择正确的文件";
const Text kStarting = "未能从游戏客户端读取端口和密码，客户端可能仍在启动。请稍后点击初始化。";
// Paths are UTF-8; the tool's own texts are code page 936.
const std::string kClientPath = U8(u8"D:\\游戏\\LeagueClient\\LeagueClient.exe");
// Must stay in the same folder as kClientPath: the loader swaps the executable's name at the end
// of the box's text for "lockfile".
const std::string kLockfilePath = U8(u8"D:\\游戏\\LeagueClient\\lockfile");
// Stored before a load, so that a refusal can be seen to leave the earlier pair in place.
const ClientCredentials kOld{"1111", "old"};

struct LoadCase {
  const char* name;
  Text exeName;  // of the running process 100; empty when none runs
  std::string pathBox;
  // Empty means that no such file exists, not that the file is empty.
  std::string lockfile;  // content at `lockfilePath`
  std::string lockfilePath;
  bool loaded;
  std::vector<ShownMessage> messages;
  ClientCredentials credentials;  // the pair afterwards
};

TEST(LoadClientCredentials, ReadsMembersThreeAndFourOrLeavesThePair) {
  const LoadCase cases[] = {
      {"no client",
       "",
       kClientPath,
       "a:100:1:2:https",
       kLockfilePath,
       false,
       {{kNotRunning, MessageIcon::kNone}},
       kOld},
      {"client in other letter case",
       "LEAGUECLIENT.EXE",
       kClientPath,
       "LeagueClient:100:54321:pw:https",
       kLockfilePath,
       true,
       {},
       {"54321", "pw"}},
      {"password kept as it stands, line break stays with the last",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:100:54321: p:w:https\r\n",
       kLockfilePath,
       true,
       {},
       {"54321", " p"}},
      {"a lead byte before a colon does not take it in",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient\x81:100:54321:\xD6:https",
       kLockfilePath,
       true,
       {},
       {"54321", "\xD6"}},
      {"read up to the first zero byte",
       "LeagueClient.exe",
       kClientPath,
       std::string("LeagueClient:100:54321:\xD6:https") + '\0' + ":9:9:9",
       kLockfilePath,
       true,
       {},
       {"54321", "\xD6"}},
      {"exactly four members",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:100:54321:pw",
       kLockfilePath,
       false,
       {{kLockfileError, MessageIcon::kNone}},
       kOld},
      {"no lockfile: a client still starting, or the edition that writes none",
       "LeagueClient.exe",
       kClientPath,
       "",
       kLockfilePath,
       false,
       {{kStarting, MessageIcon::kNone}},
       kOld},
      {"lockfile of a client that has ended",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:99:54321:pw:https",
       kLockfilePath,
       false,
       {{kLockfileError, MessageIcon::kNone}},
       kOld},
      {"lockfile at the bound",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:100:1:2:" + std::string(kMaxLockfileBytes - 21, 'x'),
       kLockfilePath,
       true,
       {},
       {"1", "2"}},
      {"lockfile one byte over the bound",
       "LeagueClient.exe",
       kClientPath,
       "LeagueClient:100:1:2:" + std::string(kMaxLockfileBytes - 20, 'x'),
       kLockfilePath,
       false,
       {{kLockfileError, MessageIcon::kNone}},
       kOld},
      {"name in other case at the end is replaced",
       "LeagueClient.exe",
       "D:\\LeagueClient\\leagueclient.EXE",
       "a:100:1:2:https",
       "D:\\LeagueClient\\lockfile",
       true,
       {},
       {"1", "2"}},
      {"only the last name is replaced",
       "LeagueClient.exe",
       "D:\\LeagueClient.exe\\LeagueClient.exe.d\\LeagueClient.exe",
       "a:100:1:2:c",
       "D:\\LeagueClient.exe\\LeagueClient.exe.d\\lockfile",
       true,
       {},
       {"1", "2"}},
      {"a path ending in another name is itself the lockfile's path",
       "LeagueClient.exe",
       "D:\\LeagueClient.exe\\x",
       "a:100:1:2:c",
       "D:\\LeagueClient.exe\\x",
       true,
       {},
       {"1", "2"}},
      {"folders code page 936 cannot hold",
       "LeagueClient.exe",
       U8(u8"Z:\\게임\\Björn\\LeagueClient.exe"),
       "a:100:1:2:c",
       U8(u8"Z:\\게임\\Björn\\lockfile"),
       true,
       {},
       {"1", "2"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    if (!c.exeName.empty()) fake.processes.processes = {{100, c.exeName, kClientPath}};
    fake.services.utf8Texts[Control::编辑框_路径] = c.pathBox;
    if (!c.lockfile.empty()) fake.files.files[c.lockfilePath] = c.lockfile;
    fake.sessionHost.current = kOld;

    const std::optional<ClientCredentials> loaded = LoadClientCredentials(fake.program);

    EXPECT_EQ(loaded.has_value(), c.loaded);
    if (loaded) {
      EXPECT_EQ(loaded->clientPort, c.credentials.clientPort);
      EXPECT_EQ(loaded->clientPassword, c.credentials.clientPassword);
    }

    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_EQ(fake.Pair().clientPort, c.credentials.clientPort);
    EXPECT_EQ(fake.Pair().clientPassword, c.credentials.clientPassword);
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
    fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
    fake.files.files[kLockfilePath] = ConcatText("LeagueClient:100:", c.port, ":pw:https");
    fake.sessionHost.current = kOld;

    EXPECT_EQ(LoadClientCredentials(fake.program).has_value(), c.loaded);

    const ClientCredentials after = fake.Pair();
    EXPECT_EQ(after.clientPort, c.loaded ? c.port : kOld.clientPort);
    const std::vector<ShownMessage> refused = {{kLockfileError, MessageIcon::kNone}};
    EXPECT_EQ(fake.services.messages, c.loaded ? std::vector<ShownMessage>{} : refused);
    EXPECT_EQ(FakeProgram::fetched.size(), c.loaded ? 1u : 0u);
  }
}

TEST(LoadClientCredentials, EachSuccessStartsAFetchWithItsOwnCopyOfThePair) {
  FakeProgram fake;
  fake.processes.processes = {{100, "LeagueClient.exe", kClientPath}};
  fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
  fake.files.files[kLockfilePath] = "a:100:1000:first:c";
  ASSERT_TRUE(LoadClientCredentials(fake.program));
  // Each rewrite is told, as the system tells of the followed client's lockfile.
  fake.files.files[kLockfilePath] = "a:100:2000:second:c";
  fake.files.watched.at(kLockfilePath)();
  ASSERT_TRUE(LoadClientCredentials(fake.program));
  fake.files.files[kLockfilePath] = "a:100";
  fake.files.watched.at(kLockfilePath)();
  ASSERT_FALSE(LoadClientCredentials(fake.program));
  // Releasing the state (the window closed) leaves the fetches their own copies.
  ReleaseClientState(fake.state);

  ASSERT_EQ(FakeProgram::fetched.size(), 2u);
  EXPECT_EQ(FakeProgram::fetched[0].clientPort, "1000");
  EXPECT_EQ(FakeProgram::fetched[0].clientPassword, "first");
  EXPECT_EQ(FakeProgram::fetched[1].clientPort, "2000");
  EXPECT_EQ(FakeProgram::fetched[1].clientPassword, "second");
}

// Each case starts with the same text in the path box; pathBoxAfter equals that text where the box
// must be left alone.
struct LocateCase {
  const char* name;
  std::vector<FakeProcess> processes;
  std::string lockfilePath;  // where a lockfile naming process 7 lies
  std::string pathBoxAfter;
  std::vector<ShownMessage> messages;
  std::size_t fetches;
};

TEST(LocateClient, ShowsThePathAndLoadsTheLockfileBesideIt) {
  const std::string initial =
      U8(u8"D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClient.exe");
  const std::string initialLockfile =
      U8(u8"D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile");
  // The box takes the running client's path when that can be read, even if no lockfile lies there
  // yet. It keeps its own text when the path is unreadable, or when the lockfile naming the
  // process lies beside that text, as in the last case.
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
      {"of two clients, the one chosen from the menu (the second)",
       {{3, "LeagueClient.exe", U8(u8"C:\\其他\\LeagueClient.exe")},
        {7, "LeagueClient.exe", kClientPath}},
       kLockfilePath,
       kClientPath,
       {},
       1},
      {"client path read but no lockfile there",
       {{7, "LeagueClient.exe", kClientPath}},
       "C:\\elsewhere\\lockfile",
       kClientPath,
       {{kStarting, MessageIcon::kNone}},
       0},
      {"its lockfile beside the box's text, its folder spelt otherwise",
       {{7, "LeagueClient.exe", kClientPath}},
       initialLockfile,
       initial,
       {},
       1},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.processes.processes = c.processes;
    fake.services.utf8Texts[Control::编辑框_路径] = initial;
    // Names process 7, so choosing process 3 from the menu could not load it.
    fake.files.files[c.lockfilePath] = "a:7:1:2:c";
    // Counts from 0, so 1 is the second client. It has no effect with a single client, where no
    // menu is shown.
    fake.services.menuChoice = 1;

    LocateClient(fake.program);

    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], c.pathBoxAfter);
    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_EQ(FakeProgram::fetched.size(), c.fetches);
    EXPECT_EQ(fake.services.menus.size(), c.processes.size() > 1 ? 1u : 0u);
    if (c.processes.empty()) {
      EXPECT_TRUE(fake.files.reads.empty());
    }
  }
}

struct ChooseCase {
  const char* name;
  std::string chosen;  // UTF-8
  std::string pathBoxAfter;
  std::vector<ShownMessage> messages;
};

// A path is accepted if it contains LeagueClient.exe anywhere in exactly this letter case; whether
// it is a file is not asked. Cancelling gives an empty path, which gets the same message as a
// wrong one and leaves the box alone.
TEST(ChooseClientManually, AcceptsOnlyPathsNamingTheExecutable) {
  const std::string before = "C:\\before\\LeagueClient.exe";
  const std::string exe = U8(u8"E:\\英雄联盟\\LeagueClient\\LeagueClient.exe");
  // Read as code page 936, the last byte of 한 (ED 95 9C) would pair with the L after it.
  const std::string hangul = U8(u8"E:\\게임\\x한LeagueClient.exe");
  const ChooseCase cases[] = {
      {"the executable", exe, exe, {}},
      {"cancelled", "", before, {{kWrongFile, MessageIcon::kStop}}},
      {"a folder code page 936 cannot hold", hangul, hangul, {}},
      {"a folder", U8(u8"E:\\英雄联盟\\LeagueClient"), before, {{kWrongFile, MessageIcon::kStop}}},
      {"name anywhere in the path",
       "E:\\LeagueClient.exe.d\\x.txt",
       "E:\\LeagueClient.exe.d\\x.txt",
       {}},
      {"name in other case", "E:\\x\\leagueclient.exe", before, {{kWrongFile, MessageIcon::kStop}}},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.services.utf8Texts[Control::编辑框_路径] = before;
    fake.browser.answer = c.chosen;

    ChooseClientManually(fake.program);

    ASSERT_EQ(fake.browser.requests.size(), 1u);
    const BrowseRequest& request = fake.browser.requests[0];
    EXPECT_EQ(request.title, "选择文件（LeagueClient.exe）");
    // The dialog opens at this fixed folder, not at the one in the box, which holds a path on C:
    // here.
    EXPECT_EQ(request.initialPath, "E:\\英雄联盟\\LeagueClient");
    EXPECT_TRUE(request.newStyle);
    EXPECT_TRUE(request.includeFiles);
    EXPECT_FALSE(request.editBox);
    EXPECT_EQ(request.ownerWindow, nullptr);
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], c.pathBoxAfter);
    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_TRUE(FakeProgram::fetched.empty());
  }
}

// The edition without a lockfile, its client chosen by hand: 手动选择, then 初始化.
TEST(LoadClientCredentials, WithoutALockfileReadsTheCommandLineOfTheChosenClientsUiProcess) {
  // No case supplies a lockfile, so the pair can come only from the command line of process 200.
  struct Case {
    const char* name;
    std::string pathBox;
    std::string uiLine;
    bool loaded;
  };
  const std::string pair = R"("--remoting-auth-token=tok" "--app-port=2222" )";
  // The UI process must be tied to a running client, by process ID or by install folder, and that
  // client must be the one the box names. The third case has the right ID, 100, and still fails
  // because the box holds another path.
  const Case cases[] = {
      {"its UI process names it", kClientPath, "p " + pair + R"("--app-pid=100")", true},
      {"named by its folder", kClientPath,
       "p " + pair + "\"--install-directory=" + U8(u8"D:\\游戏\\LeagueClient") + "\"", true},
      {"the box names another client's path", "C:\\other\\LeagueClient.exe",
       "p " + pair + R"("--app-pid=100")", false},
      {"a UI process of a client that does not run", kClientPath,
       "p " + pair + R"("--app-pid=101")", false},
  };
  // The client the box names runs, but nothing gives its pair: it is still starting.
  const Text told[] = {kStarting, kLockfileError, kLockfileError, kStarting};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.processes.processes = {{100, "LeagueClient.exe", kClientPath},
                                {200, "LeagueClientUx.exe", ""}};
    fake.processes.commandLines[200] = {CommandLineRead::Status::kRead, c.uiLine};
    fake.services.utf8Texts[Control::编辑框_路径] = c.pathBox;
    const std::optional<ClientCredentials> loaded = LoadClientCredentials(fake.program);
    EXPECT_EQ(loaded.has_value(), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(*loaded, (ClientCredentials{"2222", "tok"}));
      EXPECT_EQ(FakeProgram::fetched, std::vector{*loaded});
      EXPECT_TRUE(fake.services.messages.empty());
    } else {
      // The position of c in the table picks its message, so both arrays must keep the same order.
      // The first two entries of told are not used, as those cases load.
      const ShownMessage message{told[&c - cases], MessageIcon::kNone};
      EXPECT_EQ(fake.services.messages, std::vector{message});
    }
  }
}

// This wording is for callers that set no title; ChooseClientManually sets its own.
TEST(BrowseRequest, DefaultTitle) {
  EXPECT_EQ(BrowseRequest{}.title, "请选择一个文件夹");
}

}  // namespace
}  // namespace tarnwick
