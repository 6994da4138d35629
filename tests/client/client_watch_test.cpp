#include "client/client_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "client/credentials.h"
#include "client/fakes.h"

namespace tarnwick {
namespace {

std::string U8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

const std::string kClientPath = U8(u8"D:\\游戏\\LeagueClient\\LeagueClient.exe");
const std::string kLockfilePath = U8(u8"D:\\游戏\\LeagueClient\\lockfile");
const std::string kDecoyPath = U8(u8"C:\\其他\\LeagueClient.exe");
const Text kNotRunning = "游戏未运行";
const Text kLockfileError = "lockfile文件读取错误";
const Text kStarting = "未能从游戏客户端读取端口和密码，客户端可能仍在启动。请稍后点击初始化。";

std::string LockfileOf(std::uint32_t processId, const std::string& port = "5000",
                       const std::string& password = "pw") {
  return "LeagueClient:" + std::to_string(processId) + ":" + port + ":" + password + ":https";
}

struct WatchedClient : FakeProgram {
  WatchedClient() {
    services.utf8Texts[Control::编辑框_路径] = "C:\\typed\\LeagueClient.exe";
    for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
      services.texts[label] = "shown";
  }
  void Run(std::uint32_t processId, const std::string& lockfile) {
    processes.processes.push_back({processId, "LeagueClient.exe", kClientPath});
    WriteLockfile(lockfile);
  }
  void WriteLockfile(const std::string& lockfile) {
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

struct StartCase {
  const char* name;
  bool clientRuns;
  std::string lockfile;  // beside the client; empty when there is none
  std::vector<ShownMessage> messages;
  std::size_t fetches;
  std::size_t fetchesOnceWritten;  // after the client writes its own lockfile
};

TEST(ClientWatch, FirstLookTellsOnlyWhatIsWrong) {
  const StartCase cases[] = {
      {"no client", false, "", {{kNotRunning, MessageIcon::kNone}}, 0, 0},
      {"client with its lockfile", true, LockfileOf(7), {}, 1, 1},
      {"client still starting, no lockfile yet", true, "", {}, 0, 1},
      {"lockfile a crashed client left", true, LockfileOf(5, "4000", "old"), {}, 0, 1},
      {"lockfile of four members",
       true,
       "LeagueClient:7:5000:pw",
       {{kLockfileError, MessageIcon::kNone}},
       0,
       1},
      {"lockfile over the bound",
       true,
       LockfileOf(7) + std::string(kMaxLockfileBytes, ' '),
       {{kLockfileError, MessageIcon::kNone}},
       0,
       1},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedClient fake;
    if (c.clientRuns) fake.Run(7, c.lockfile);

    OnMainWindowCreated(fake.program, fake.watch);

    EXPECT_EQ(fake.services.showMainWindowCalls, 1);
    EXPECT_EQ(fake.services.messages, c.messages);
    EXPECT_EQ(FakeProgram::fetched.size(), c.fetches);
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径],
              c.clientRuns ? kClientPath : "C:\\typed\\LeagueClient.exe");
    if (!c.clientRuns) continue;

    // Read again each second until the client's own lockfile names it.
    fake.watch.Tick();
    EXPECT_EQ(FakeProgram::fetched.size(), c.fetches);
    fake.WriteLockfile(LockfileOf(7));
    fake.watch.Tick();
    fake.watch.Tick();
    EXPECT_EQ(FakeProgram::fetched.size(), c.fetchesOnceWritten);
    EXPECT_EQ(fake.watch.followed(), 7u);
    EXPECT_EQ(fake.Pair(), (ClientCredentials{"5000", "pw"}));
    EXPECT_EQ(fake.services.messages.size(), c.messages.size()) << "a later tick told something";
  }
}

TEST(ClientWatch, ClientFoundAtStartIsNotFetchedAgain) {
  WatchedClient fake;
  fake.Run(7, LockfileOf(7));
  fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
  LocateClient(fake.program);
  fake.watch.Tick();
  fake.watch.Tick();
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);
}

TEST(ClientWatch, CrashedClientsLockfileIsStaleUntilTheNewClientWritesItsOwn) {
  for (const bool waitable : {true, false}) {
    SCOPED_TRACE(waitable ? "waited on" : "seen in the process table");
    WatchedClient fake;
    fake.processes.waitable = waitable;
    fake.Run(7, LockfileOf(7));
    fake.watch.Tick();
    ASSERT_EQ(FakeProgram::fetched.size(), 1u);

    // The client crashes and leaves its lockfile; a new one starts and writes its own later.
    fake.processes.End(7);
    fake.services.RunWindowRoutines();
    if (!waitable) fake.watch.Tick();
    EXPECT_TRUE(fake.LabelsAtStart());
    EXPECT_EQ(fake.Pair(), ClientCredentials{});
    fake.Run(9, LockfileOf(7));
    for (int second = 0; second < 4; ++second) fake.watch.Tick();
    EXPECT_EQ(FakeProgram::fetched.size(), 1u) << "the stale lockfile was used";
    EXPECT_EQ(fake.watch.followed(), 0u);

    fake.WriteLockfile(LockfileOf(9, "6000", "new"));
    fake.watch.Tick();
    ASSERT_EQ(FakeProgram::fetched.size(), 2u);
    EXPECT_EQ(FakeProgram::fetched[1], (ClientCredentials{"6000", "new"}));
    EXPECT_EQ(fake.watch.followed(), 9u);
    EXPECT_TRUE(fake.services.messages.empty());
    EXPECT_LE(fake.processes.exitCallbacks.size(), 1u);
  }
}

TEST(ClientWatch, OfTwoClientsTheOneItsLockfileNamesIsFollowed) {
  for (const bool decoyFirst : {true, false}) {
    SCOPED_TRACE(decoyFirst ? "unrelated process listed first" : "listed second");
    WatchedClient fake;
    const FakeProcess decoy{3, "leagueclient.exe", kDecoyPath};
    if (decoyFirst) fake.processes.processes.push_back(decoy);
    fake.Run(7, "");
    if (!decoyFirst) fake.processes.processes.push_back(decoy);
    fake.watch.Tick();
    EXPECT_EQ(fake.watch.followed(), 0u);

    fake.WriteLockfile(LockfileOf(7));
    fake.watch.Tick();
    EXPECT_EQ(fake.watch.followed(), 7u);
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], kClientPath);
    EXPECT_EQ(FakeProgram::fetched.size(), 1u);

    // The unrelated one ending changes nothing; the client's own exit is seen.
    fake.processes.End(3);
    fake.services.RunWindowRoutines();
    EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
    fake.processes.End(7);
    fake.services.RunWindowRoutines();
    EXPECT_TRUE(fake.LabelsAtStart());
    EXPECT_EQ(fake.watch.followed(), 0u);
  }
}

TEST(ClientWatch, ExitOfAProcessNoLongerFollowedChangesNothing) {
  WatchedClient fake;
  fake.Run(7, LockfileOf(7));
  fake.watch.Tick();
  fake.watch.OnClientExited(3);
  EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
}

// The followed client's API restarts while its process runs on: the lockfile is rewritten in
// place. A new pair (or another process named there) is a new client at the next look; the
// file missing or unreadable while it is rewritten, or the same pair, changes nothing.
TEST(ClientWatch, ARewrittenLockfileIsANewClient) {
  struct RewriteCase {
    const char* what;
    std::string lockfile;  // empty: the file is missing
    bool newClient;
  };
  const RewriteCase cases[] = {
      {"the same pair written again", LockfileOf(7), false},
      {"missing while rewritten", "", false},
      {"half written", "LeagueClient:7:60", false},
      {"a new port", LockfileOf(7, "6001"), true},
      {"a new password", LockfileOf(7, "5000", "new"), true},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedClient fake;
    fake.Run(7, LockfileOf(7));
    fake.watch.Tick();
    ASSERT_EQ(FakeProgram::fetched.size(), 1u);

    fake.WriteLockfile(c.lockfile);
    fake.watch.Tick();
    EXPECT_EQ(fake.watch.followed(), 7u);
    if (!c.newClient) {
      EXPECT_EQ(FakeProgram::fetched.size(), 1u);
      EXPECT_EQ(fake.Pair(), (ClientCredentials{"5000", "pw"}));
      EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
      continue;
    }
    const ClientCredentials rewritten = ParseLockfile(c.lockfile).value();
    EXPECT_TRUE(fake.LabelsAtStart()) << "the old client's player stayed";
    EXPECT_EQ(fake.Pair(), rewritten);
    ASSERT_EQ(FakeProgram::fetched.size(), 2u);
    EXPECT_EQ(FakeProgram::fetched[1], rewritten);
    fake.watch.Tick();
    EXPECT_EQ(FakeProgram::fetched.size(), 2u) << "read again as new";
    EXPECT_TRUE(fake.services.messages.empty());
  }
}

// The search's own thread never looks within a test's life at this period: the test calls
// its looks itself, so the fakes stay on one thread.
constexpr int kNeverMilliseconds = 24 * 60 * 60 * 1000;

TEST(ClientWatch, SearchInBackgroundFindsClientsThatStartLaterAndAfterAnExit) {
  WatchedClient fake;
  fake.watch.SearchInBackground(kNeverMilliseconds, false);
  OnMainWindowCreated(fake.program, fake.watch);
  ASSERT_EQ(fake.services.messages, (std::vector<ShownMessage>{{kNotRunning, MessageIcon::kNone}}));

  // Its path cannot be read: the lockfile is looked for beside the path box's text, as it was
  // when the search began, without the search thread touching the window.
  fake.processes.processes.push_back({7, "LeagueClient.exe", ""});
  fake.files.files["C:\\typed\\lockfile"] = LockfileOf(7);
  fake.watch.Tick();
  EXPECT_EQ(fake.watch.followed(), 0u) << "the window's tick looked itself";
  fake.services.controlReads = 0;
  fake.watch.SearchOnce();
  EXPECT_EQ(fake.services.controlReads, 0) << "the search read the window";
  EXPECT_EQ(fake.watch.followed(), 0u) << "followed away from the window's thread";
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 7u);
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);

  // A find that reaches the window after another client is followed is dropped.
  fake.Run(9, LockfileOf(9, "6000", "new"));
  fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 7u);

  fake.processes.End(7);
  fake.services.RunWindowRoutines();
  EXPECT_TRUE(fake.LabelsAtStart());
  fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 9u);
  ASSERT_EQ(FakeProgram::fetched.size(), 2u);
  EXPECT_EQ(FakeProgram::fetched[1], (ClientCredentials{"6000", "new"}));
  EXPECT_EQ(fake.services.messages.size(), 1u);
}

TEST(ClientWatch, SearchWalksTheListOnlyWhenItsMarkChangesOrAWatchedFileDoes) {
  WatchedClient fake;
  fake.watch.SearchInBackground(kNeverMilliseconds, false);
  fake.processes.mark = 100;
  const auto walksAfter = [&](int looks) {
    fake.processes.walks = 0;
    for (int i = 0; i < looks; ++i) fake.watch.SearchOnce();
    return fake.processes.walks;
  };
  fake.watch.Start();
  EXPECT_EQ(walksAfter(1), 1);
  EXPECT_EQ(walksAfter(ClientWatch::kLooksPerWalk - 1), 0) << "walked a quiet list";
  // Should a client start with the list's mark unchanged, a walk still finds it in time.
  fake.processes.processes.push_back({7, "LeagueClient.exe", ""});
  EXPECT_EQ(walksAfter(1), 1);
  // A client without its pair yet is not looked at again while nothing changes.
  EXPECT_EQ(walksAfter(ClientWatch::kLooksPerWalk - 1), 0) << "walked while nothing changed";
  // Its lockfile, beside the path box's text, is told of by the system.
  fake.files.files["C:\\typed\\lockfile"] = LockfileOf(7);
  fake.files.watched.at("C:\\typed\\lockfile")();
  EXPECT_EQ(walksAfter(1), 1);
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 7u);

  // The list that follows the client's exit is walked whatever its mark, then a new mark
  // brings the next walk at once.
  fake.processes.End(7);
  fake.services.RunWindowRoutines();
  EXPECT_EQ(walksAfter(2), 1);
  fake.processes.mark = 101;
  EXPECT_EQ(walksAfter(1), 1);
  // A system that gives no mark has its list walked at every look.
  fake.processes.mark = 0;
  EXPECT_EQ(walksAfter(3), 3);
}

// The UI process of the edition that writes no lockfile: the launcher's pair comes first.
std::string UiLine(const std::string& tail) {
  return R"("D:/x/LeagueClientUx.exe" "--riotclient-auth-token=launcher" )"
         R"("--riotclient-app-port=1111" "--remoting-auth-token=tok" "--app-port=2222" )" +
         tail;
}
const ClientCredentials kUiPair{"2222", "tok"};
const Text kElevatedQuestion =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。是否以管理员身份重新启动本工具？";
const Text kElevatedHint =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。请以管理员身份运行本工具。";

struct WithUiProcess : WatchedClient {
  void RunUi(std::uint32_t processId, CommandLineRead read) {
    processes.processes.push_back({processId, "LeagueClientUx.exe", ""});
    processes.commandLines[processId] = std::move(read);
  }
  void RunUi(std::uint32_t processId, const std::string& line) {
    RunUi(processId, {CommandLineRead::Status::kRead, line});
  }
};

TEST(ClientWatch, WithoutALockfileTheUiProcessesCommandLineNamesTheClient) {
  struct Case {
    const char* name;
    std::string line;
    bool followed;
  };
  const std::string folder = U8(u8"\"d:/游戏/leagueclient/\"");
  const Case cases[] = {
      {"by its process ID", UiLine(R"("--app-pid=7" "--install-directory=C:\elsewhere")"), true},
      {"by its folder, without a process ID",
       UiLine("\"--install-directory=" + U8(u8"D:\\游戏\\LeagueClient") + "\""), true},
      {"by its folder in other letter case and slashes", UiLine("--install-directory=" + folder),
       true},
      {"another client's", UiLine(R"("--app-pid=8")"), false},
      {"another folder", UiLine(R"("--install-directory=D:\x")"), false},
      {"the launcher's pair alone", R"(p "--riotclient-app-port=1111" "--app-pid=7")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithUiProcess fake;
    fake.Run(7, "");
    fake.RunUi(20, c.line);
    OnMainWindowCreated(fake.program, fake.watch);
    EXPECT_TRUE(fake.services.messages.empty());
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], kClientPath);
    EXPECT_EQ(fake.watch.followed(), c.followed ? 7u : 0u);
    EXPECT_EQ(FakeProgram::fetched,
              c.followed ? std::vector{kUiPair} : std::vector<ClientCredentials>{});
  }
}

TEST(ClientWatch, LockfileComesFirstAndTheCommandLineIsReadOncePerProcess) {
  WithUiProcess fake;
  fake.watch.SearchInBackground(kNeverMilliseconds, false);
  fake.Run(7, LockfileOf(7));
  fake.RunUi(20, UiLine(R"("--app-pid=7")"));
  fake.watch.Start();
  EXPECT_EQ(FakeProgram::fetched, (std::vector<ClientCredentials>{{"5000", "pw"}}));
  EXPECT_EQ(fake.processes.commandLineReads, 0);

  // Without the lockfile, the UI process starts late: each look reads only a new process.
  fake.processes.End(7);
  fake.services.RunWindowRoutines();
  fake.processes.processes.clear();
  fake.Run(9, "");
  fake.processes.processes.push_back({20, "LeagueClientUx.exe", ""});
  fake.processes.commandLines[20] = {CommandLineRead::Status::kUnavailable, {}};
  fake.watch.SearchOnce();
  fake.watch.SearchOnce();
  EXPECT_EQ(fake.processes.commandLineReads, 2) << "a line not given yet is asked for again";
  fake.processes.commandLines[20] = {CommandLineRead::Status::kRead, UiLine(R"("--app-pid=8")")};
  fake.RunUi(21, UiLine(R"("--app-pid=9")"));
  for (int look = 0; look < 3; ++look) fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 9u);
  EXPECT_EQ(fake.processes.commandLineReads, 4);

  // A lockfile another process left beside it changes nothing; one that names the client
  // with another pair is a new start of its API.
  fake.WriteLockfile(LockfileOf(5, "4000", "old"));
  fake.watch.Tick();
  EXPECT_EQ(fake.watch.followed(), 9u);
  EXPECT_EQ(FakeProgram::fetched.size(), 2u);
  fake.WriteLockfile(LockfileOf(9, "6000", "new"));
  fake.watch.Tick();
  fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 9u);
  EXPECT_EQ(FakeProgram::fetched.back(), (ClientCredentials{"6000", "new"}));
}

std::string PairFor(const std::string& port, const std::string& token, const std::string& tie) {
  return "p \"--remoting-auth-token=" + token + "\" \"--app-port=" + port + "\" " + tie;
}
const std::string kByFolder = "\"--install-directory=" + U8(u8"D:\\游戏\\LeagueClient") + "\"";

// A UI process belongs to a client only if it started after it: one an earlier client left
// running names a port nobody listens on any more.
TEST(ClientWatch, OnlyAUiProcessThatStartedAfterTheClientGivesItsPair) {
  for (const std::string& tie : {kByFolder, std::string(R"("--app-pid=9")")}) {
    SCOPED_TRACE(tie);
    WithUiProcess fake;
    fake.watch.SearchInBackground(kNeverMilliseconds, false);
    fake.Run(7, "");
    // The line of a client that crashed: tied by its folder, or naming a process ID the
    // system has since given to the new client.
    fake.RunUi(20, PairFor("1111", "old", tie));
    fake.processes.End(7);
    fake.Run(9, "");
    fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
    OnMainWindowCreated(fake.program, fake.watch);
    for (int look = 0; look < 3; ++look) fake.watch.SearchOnce();
    fake.services.RunWindowRoutines();
    EXPECT_EQ(fake.watch.followed(), 0u) << "followed with a dead pair";
    // A client without its pair yet is looked at quickly for a while, not for ever.
    EXPECT_EQ(fake.watch.hurriedLooks(), ClientWatch::kHurriedLooks - 2);
    EXPECT_TRUE(fake.services.messages.empty());
    EXPECT_FALSE(LoadClientCredentials(fake.program));
    EXPECT_EQ(fake.services.messages, (std::vector<ShownMessage>{{kStarting, MessageIcon::kNone}}));

    // Its own UI process starts; of two that qualify, the newer is taken.
    fake.RunUi(21, PairFor("2222", "first", tie));
    fake.RunUi(22, PairFor("3333", "second", tie));
    fake.processes.mark = 1;
    fake.watch.SearchOnce();
    fake.services.RunWindowRoutines();
    EXPECT_EQ(fake.watch.followed(), 9u);
    EXPECT_EQ(FakeProgram::fetched, (std::vector<ClientCredentials>{{"3333", "second"}}));
  }
}

// The UI process the followed client's pair came from ends while the client runs on: the pair
// is read again from the one that follows it. Another pair is a new client at once; the same
// pair changes nothing; until one comes, the labels stay and the search waits for it.
TEST(ClientWatch, TheUiProcessThePairCameFromIsWatchedLikeTheClient) {
  struct Case {
    const char* name;
    bool successorFirst;  // it has started by the time the end is told
    std::string port, token;
    bool newClient;
  };
  const Case cases[] = {
      {"a new pair, its UI process already there", true, "4444", "new", true},
      {"a new pair, its UI process started later", false, "4444", "new", true},
      {"the same pair again", false, "2222", "tok", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithUiProcess fake;
    fake.watch.SearchInBackground(kNeverMilliseconds, false);
    fake.processes.mark = 1;
    fake.Run(9, "");
    fake.RunUi(21, UiLine(R"("--app-pid=9")"));
    OnMainWindowCreated(fake.program, fake.watch);
    ASSERT_EQ(fake.watch.followed(), 9u);
    ASSERT_EQ(fake.processes.exitCallbacks.count(21), 1u) << "its exit is not waited for";
    EXPECT_FALSE(fake.watch.NeedsTicks());

    const std::string line = PairFor(c.port, c.token, R"("--app-pid=9")");
    if (c.successorFirst) fake.RunUi(22, line);
    fake.processes.End(21);
    fake.services.RunWindowRoutines();
    if (!c.successorFirst) {
      EXPECT_EQ(fake.services.texts[Control::标签_名], "shown") << "labels reset before a pair";
      EXPECT_EQ(fake.watch.followed(), 9u);
      fake.watch.SearchOnce();
      fake.services.RunWindowRoutines();
      EXPECT_EQ(FakeProgram::fetched.size(), 1u);
      // A new UI process changes the list's mark.
      fake.RunUi(22, line);
      fake.processes.mark = 2;
      fake.watch.SearchOnce();
      fake.services.RunWindowRoutines();
    }
    EXPECT_EQ(fake.watch.followed(), 9u);
    EXPECT_EQ(fake.LabelsAtStart(), c.newClient);
    const ClientCredentials pair{Text(c.port), Text(c.token)};
    EXPECT_EQ(FakeProgram::fetched.back(), pair);
    EXPECT_EQ(FakeProgram::fetched.size(), c.newClient ? 2u : 1u);
    EXPECT_EQ(fake.Pair(), c.newClient ? pair : kUiPair);
    EXPECT_EQ(fake.processes.exitCallbacks.count(22), 1u) << "the new UI process is not watched";
    EXPECT_TRUE(fake.services.messages.empty());
  }
}

TEST(ClientWatch, ALineTheSystemCannotGiveYetIsAskedForAgainThenLeftAlone) {
  WithUiProcess fake;
  fake.watch.SearchInBackground(kNeverMilliseconds, false);
  fake.processes.mark = 1;
  fake.Run(9, "");
  fake.RunUi(21, CommandLineRead{});
  fake.watch.Start();
  for (int look = 0; look < 3 * UiProcesses::kReadsPerProcess; ++look) fake.watch.SearchOnce();
  EXPECT_EQ(fake.processes.commandLineReads, UiProcesses::kReadsPerProcess);
  // Then only the walk that stands in for an unchanged mark is left.
  fake.processes.walks = 0;
  for (int look = 0; look < 3 * ClientWatch::kLooksPerWalk; ++look) fake.watch.SearchOnce();
  EXPECT_EQ(fake.processes.walks, 3);
}

// Two clients, each from its own copy of the game folder.
struct TwoClients : WatchedClient {
  const std::string otherPath = U8(u8"E:\\第二份\\LeagueClient\\LeagueClient.exe");
  TwoClients() {
    watch.SearchInBackground(kNeverMilliseconds, false);
    Run(7, LockfileOf(7, "5000", "first"));
    RunOther(9, "second");
  }
  void RunOther(std::uint32_t processId, const std::string& password) {
    processes.processes.push_back({processId, "LeagueClient.exe", otherPath});
    files.files[U8(u8"E:\\第二份\\LeagueClient\\lockfile")] =
        LockfileOf(processId, "6000", password);
  }
};

TEST(ClientWatch, TheClientAClickLoadedIsTheOneFollowedUntilItEnds) {
  TwoClients fake;
  OnMainWindowCreated(fake.program, fake.watch);
  ASSERT_EQ(fake.watch.followed(), 7u) << "until the player chooses, the first found";

  // The player names the other in the path box, then clicks 初始化.
  fake.services.utf8Texts[Control::编辑框_路径] = fake.otherPath;
  ASSERT_TRUE(LoadClientCredentials(fake.program));
  EXPECT_EQ(fake.watch.followed(), 9u);
  EXPECT_TRUE(fake.LabelsAtStart()) << "the first client's player stayed";
  const ClientCredentials second{"6000", "second"};
  EXPECT_EQ(FakeProgram::fetched, (std::vector<ClientCredentials>{{"5000", "first"}, second}));
  EXPECT_EQ(fake.Pair(), second);
  // A button's read of the same client changes nothing.
  ASSERT_TRUE(ReadClientCredentials(fake.program));
  EXPECT_EQ(FakeProgram::fetched.size(), 2u);

  // The other client's exit and restart leave the choice as it is.
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
    fake.services.texts[label] = "shown";
  fake.processes.End(7);
  fake.services.RunWindowRoutines();
  fake.Run(11, LockfileOf(11, "5001", "again"));
  fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 9u);
  EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
  EXPECT_EQ(fake.Pair(), second);

  // When the chosen one ends, the next client found is followed.
  fake.processes.End(9);
  fake.services.RunWindowRoutines();
  fake.watch.SearchOnce();
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.followed(), 11u);
  EXPECT_EQ(FakeProgram::fetched.back(), (ClientCredentials{"5001", "again"}));
  EXPECT_TRUE(fake.services.messages.empty());
}

TEST(LocateClient, WithSeveralClientsOpensAMenuOfThemAndFollowsTheOneChosen) {
  const std::string folder = U8(u8"D:\\游戏\\LeagueClient");
  const std::string otherFolder = U8(u8"E:\\第二份\\LeagueClient");
  struct Case {
    const char* name;
    int choice;
    std::uint32_t followed;
  };
  const Case cases[] = {{"the second", 1, 9u}, {"the first", 0, 7u}, {"none", -1, 7u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoClients fake;
    OnMainWindowCreated(fake.program, fake.watch);
    // The followed client has answered with its player; the other has not.
    fake.state.RememberPlayer({"5000", "first"}, U8(u8"玩家#CN1"));
    fake.services.menuChoice = c.choice;
    fake.services.utf8Texts[Control::编辑框_路径] = "C:\\typed\\LeagueClient.exe";

    LocateClient(fake.program);

    ASSERT_EQ(fake.services.menus.size(), 1u);
    EXPECT_EQ(fake.services.menus[0], (std::vector<std::string>{U8(u8"玩家#CN1"), otherFolder}));
    EXPECT_EQ(fake.services.menusApart, std::vector<bool>{false}) << "a separator between them";
    EXPECT_EQ(fake.watch.followed(), c.followed);
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径],
              c.choice < 0 ? "C:\\typed\\LeagueClient.exe"
                           : (c.choice == 1 ? fake.otherPath : kClientPath));
    EXPECT_EQ(FakeProgram::fetched.size(), c.choice < 0 ? 1u : 2u);
    EXPECT_TRUE(fake.services.messages.empty());
  }
  // The menu keeps the order the clients started in, whatever the order of the system's list.
  TwoClients reordered;
  std::reverse(reordered.processes.processes.begin(), reordered.processes.processes.end());
  reordered.services.menuChoice = 1;
  LocateClient(reordered.program);
  ASSERT_EQ(reordered.services.menus.size(), 1u);
  EXPECT_EQ(reordered.services.menus[0], (std::vector<std::string>{folder, otherFolder}));
  EXPECT_EQ(reordered.watch.followed(), 9u);

  // With one client, 获取 opens no menu.
  WatchedClient one;
  one.Run(7, LockfileOf(7));
  LocateClient(one.program);
  EXPECT_TRUE(one.services.menus.empty());
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);
}

// Two clients of the edition without a lockfile, each from its own folder, neither with its
// UI process yet.
struct TwoStarting : WithUiProcess {
  const std::string otherPath = U8(u8"E:\\第二份\\LeagueClient\\LeagueClient.exe");
  TwoStarting() {
    watch.SearchInBackground(kNeverMilliseconds, false);
    processes.mark = 1;
    Run(7, "");
    processes.processes.push_back({9, "LeagueClient.exe", otherPath});
  }
  // One more look of the search with the process list changed, and what it told the window.
  void Look() {
    ++processes.mark;
    watch.SearchOnce();
    services.RunWindowRoutines();
  }
};

// The player's choice is kept while the chosen client has no pair yet: the labels never show
// another client's player under its path, and it is followed once its UI process names its
// pair, whichever client's pair comes first.
TEST(ClientWatch, AChoiceBeforeThePairIsKeptUntilThePairComes) {
  struct Case {
    const char* name;
    bool firstFollowed;  // the first client had its pair, and was followed, before the choice
  };
  for (const Case& c : {Case{"both starting together", false},
                        Case{"the other followed before the choice", true}}) {
    SCOPED_TRACE(c.name);
    TwoStarting fake;
    if (c.firstFollowed) fake.RunUi(20, PairFor("1111", "first", R"("--app-pid=7")"));
    OnMainWindowCreated(fake.program, fake.watch);
    ASSERT_EQ(fake.watch.followed(), c.firstFollowed ? 7u : 0u);
    for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
      fake.services.texts[label] = "first's player";

    // The second is chosen by its path, then 初始化: it may still be starting.
    fake.services.utf8Texts[Control::编辑框_路径] = fake.otherPath;
    EXPECT_FALSE(LoadClientCredentials(fake.program));
    EXPECT_EQ(fake.services.messages, (std::vector<ShownMessage>{{kStarting, MessageIcon::kNone}}));
    EXPECT_EQ(fake.watch.state(), ClientWatch::State::kChosen);
    EXPECT_EQ(fake.watch.followed(), 9u);
    EXPECT_EQ(fake.LabelsAtStart(), c.firstFollowed) << "the first client's player stayed";

    // The first client's pair comes first: nothing of it is followed.
    if (!c.firstFollowed) fake.RunUi(20, PairFor("1111", "first", R"("--app-pid=7")"));
    fake.Look();
    EXPECT_EQ(fake.watch.followed(), 9u);
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], fake.otherPath);
    EXPECT_EQ(FakeProgram::fetched.size(), c.firstFollowed ? 1u : 0u);

    // Then the chosen one's: it is followed without a click.
    fake.RunUi(21, PairFor("2222", "second", R"("--app-pid=9")"));
    fake.Look();
    EXPECT_EQ(fake.watch.state(), ClientWatch::State::kFollowing);
    EXPECT_EQ(fake.Pair(), (ClientCredentials{"2222", "second"}));
    EXPECT_EQ(fake.services.utf8Texts[Control::编辑框_路径], fake.otherPath);

    // The choice ends with the chosen client: the next client found is followed.
    fake.processes.End(9);
    fake.services.RunWindowRoutines();
    fake.Look();
    EXPECT_EQ(fake.watch.followed(), 7u);
    EXPECT_EQ(fake.Pair(), (ClientCredentials{"1111", "first"}));
  }
}

// A chosen client that ends before it gives its pair leaves no choice behind.
TEST(ClientWatch, AChosenClientThatEndsWithoutItsPairEndsTheChoice) {
  TwoStarting fake;
  OnMainWindowCreated(fake.program, fake.watch);
  fake.services.utf8Texts[Control::编辑框_路径] = fake.otherPath;
  EXPECT_FALSE(LoadClientCredentials(fake.program));
  ASSERT_EQ(fake.watch.state(), ClientWatch::State::kChosen);
  fake.processes.End(9);
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.state(), ClientWatch::State::kNothing);
  fake.RunUi(20, PairFor("1111", "first", R"("--app-pid=7")"));
  fake.Look();
  EXPECT_EQ(fake.watch.followed(), 7u);
}

// A UI process of the followed client starts again before the older one has ended, with
// another pair: the newer one's pair is taken at once, and the older one's end changes nothing.
TEST(ClientWatch, ANewerUiProcessWithAnotherPairIsTakenWhileTheOlderRuns) {
  for (const bool samePair : {false, true}) {
    SCOPED_TRACE(samePair ? "the same pair" : "another pair");
    TwoStarting fake;
    fake.RunUi(20, PairFor("1111", "first", R"("--app-pid=7")"));
    OnMainWindowCreated(fake.program, fake.watch);
    ASSERT_EQ(fake.Pair(), (ClientCredentials{"1111", "first"}));
    EXPECT_EQ(fake.watch.state(), ClientWatch::State::kFollowing);

    const ClientCredentials newer =
        samePair ? ClientCredentials{"1111", "first"} : ClientCredentials{"3333", "newer"};
    fake.RunUi(22, PairFor(newer.clientPort, newer.clientPassword, R"("--app-pid=7")"));
    fake.Look();
    EXPECT_EQ(fake.Pair(), newer);
    EXPECT_EQ(FakeProgram::fetched.size(), samePair ? 1u : 2u);
    EXPECT_EQ(fake.sessionHost.ended, samePair ? 0 : 1);

    // The older one ends.
    fake.processes.End(20);
    fake.services.RunWindowRoutines();
    fake.Look();
    EXPECT_EQ(fake.Pair(), newer);
    EXPECT_EQ(FakeProgram::fetched.size(), samePair ? 1u : 2u);
  }
}

// The client's window closes while the client runs (its own setting during a game): its UI
// process ends, and the pair it gave is the one its API still answers. The labels stay, a
// click uses that pair, and the window's return with the same pair changes nothing.
TEST(ClientWatch, TheClientsWindowClosedKeepsItsPairForClicks) {
  TwoStarting fake;
  fake.RunUi(20, PairFor("1111", "first", R"("--app-pid=7")"));
  OnMainWindowCreated(fake.program, fake.watch);
  ASSERT_EQ(fake.Pair(), (ClientCredentials{"1111", "first"}));
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
    fake.services.texts[label] = "shown";

  fake.processes.End(20);
  fake.services.RunWindowRoutines();
  EXPECT_EQ(fake.watch.state(), ClientWatch::State::kRereading);
  EXPECT_TRUE(fake.sessionHost.windowClosed);
  EXPECT_EQ(fake.sessionHost.ended, 0);
  EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");
  // A lobby button takes the pair as it is; 初始化 reads the client again and keeps it too.
  const int walks = fake.processes.walks;
  EXPECT_EQ(ReadClientCredentials(fake.program), (ClientCredentials{"1111", "first"}));
  EXPECT_EQ(fake.processes.walks, walks) << "the lobby button looked at the processes";
  EXPECT_EQ(LoadClientCredentials(fake.program), (ClientCredentials{"1111", "first"}));
  EXPECT_TRUE(fake.services.messages.empty()) << "not a client still starting";
  EXPECT_EQ(fake.sessionHost.ended, 0);

  // The window opens again with the same pair: nothing changes.
  fake.RunUi(21, PairFor("1111", "first", R"("--app-pid=7")"));
  fake.Look();
  EXPECT_EQ(fake.watch.state(), ClientWatch::State::kFollowing);
  EXPECT_FALSE(fake.sessionHost.windowClosed);
  EXPECT_EQ(fake.sessionHost.ended, 0);
  EXPECT_EQ(fake.services.texts[Control::标签_名], "shown");

  // Closed again, then opened with another pair: that is the client's pair from now on.
  fake.processes.End(21);
  fake.services.RunWindowRoutines();
  fake.RunUi(22, PairFor("2222", "second", R"("--app-pid=7")"));
  fake.Look();
  EXPECT_EQ(fake.Pair(), (ClientCredentials{"2222", "second"}));
  EXPECT_EQ(fake.sessionHost.ended, 1);
}

// 初始化 reads the client again, before the system has told of a change to its lockfile; a
// lobby button takes the followed client's pair as it is, and goes out at once.
TEST(ClientWatch, InitialiseReadsTheLockfileEvenBeforeItsChangeIsTold) {
  WatchedClient fake;
  fake.Run(7, LockfileOf(7));
  fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
  fake.watch.Start();
  fake.WriteLockfile("LeagueClient:7:5000:pw");
  EXPECT_EQ(ReadClientCredentials(fake.program), (ClientCredentials{"5000", "pw"}));
  EXPECT_TRUE(fake.services.messages.empty());
  EXPECT_FALSE(LoadClientCredentials(fake.program));
  EXPECT_EQ(fake.services.messages,
            (std::vector<ShownMessage>{{kLockfileError, MessageIcon::kNone}}));
}

// Names and folders from outside show in 获取's menu as they are written: '&' would make a
// mnemonic of the next character, a tab would push the rest to the accelerator column, and a
// line break would show as a box.
TEST(LocateClient, TheMenuShowsNamesAndFoldersLiterally) {
  TwoClients fake;
  OnMainWindowCreated(fake.program, fake.watch);
  fake.state.RememberPlayer({"5000", "first"}, "A&B\tC\r\nD#1");
  fake.processes.processes[1].imagePath = U8(u8"E:\\R&D\\LeagueClient.exe");
  fake.files.files[U8(u8"E:\\R&D\\lockfile")] = LockfileOf(9, "6000", "second");
  fake.services.menuChoice = -1;
  LocateClient(fake.program);
  ASSERT_EQ(fake.services.menus.size(), 1u);
  EXPECT_EQ(fake.services.menus[0], (std::vector<std::string>{"A&&B C  D#1", "E:\\R&&D"}));
}

TEST(ClientWatch, ARefusedCommandLineAsksOncePerClientWhetherToRestartAsAdministrator) {
  struct Case {
    const char* name;
    bool elevated, yes, startSucceeds;
    int questions, starts, closes;
  };
  const Case cases[] = {
      {"no", false, false, true, 1, 0, 0},
      {"yes", false, true, true, 1, 1, 1},
      {"yes, and the consent refused", false, true, false, 1, 1, 0},
      {"already an administrator", true, true, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithUiProcess fake;
    fake.watch.SearchInBackground(kNeverMilliseconds, false);
    fake.processes.elevated = c.elevated;
    fake.services.answerYes = c.yes;
    fake.services.elevatedStartSucceeds = c.startSucceeds;
    fake.Run(7, "");
    fake.RunUi(20, CommandLineRead{CommandLineRead::Status::kDenied, {}});

    OnMainWindowCreated(fake.program, fake.watch);
    for (int look = 0; look < 3; ++look) fake.watch.SearchOnce();
    fake.services.RunWindowRoutines();

    EXPECT_EQ(fake.services.questions,
              std::vector<Text>(static_cast<std::size_t>(c.questions), kElevatedQuestion));
    EXPECT_EQ(fake.services.elevatedStarts, c.starts);
    EXPECT_EQ(fake.services.closes, c.closes);
    EXPECT_TRUE(fake.services.messages.empty()) << "said more than the question";
    EXPECT_EQ(fake.processes.commandLineReads, 1);

    // A click asks no more, and says why it cannot go on.
    fake.services.utf8Texts[Control::编辑框_路径] = kClientPath;
    EXPECT_FALSE(LoadClientCredentials(fake.program));
    EXPECT_EQ(fake.services.questions.size(), static_cast<std::size_t>(c.questions));
    const ShownMessage told{c.elevated ? kLockfileError : kElevatedHint, MessageIcon::kNone};
    EXPECT_EQ(fake.services.messages, std::vector<ShownMessage>{told});

    // Another client is asked about again, of a UI process started after it.
    fake.processes.End(7);
    fake.Run(9, "");
    EXPECT_FALSE(LoadClientCredentials(fake.program));
    EXPECT_EQ(fake.services.questions.size(), static_cast<std::size_t>(c.questions))
        << "a UI process started before the client was taken for its";
    fake.RunUi(21, CommandLineRead{CommandLineRead::Status::kDenied, {}});
    fake.services.messages.clear();
    fake.services.questions.clear();
    EXPECT_FALSE(LoadClientCredentials(fake.program));
    EXPECT_EQ(fake.services.questions.size(), c.elevated ? 0u : 1u);
  }
}

TEST(ClientWatch, TheSystemTellsOfTheFollowedClientsLockfileInsteadOfATimer) {
  const std::string& lockfile = kLockfilePath;
  for (const bool watchable : {true, false}) {
    SCOPED_TRACE(watchable ? "a folder the system watches" : "one it cannot");
    WatchedClient fake;
    fake.files.watchable = watchable;
    fake.watch.SearchInBackground(kNeverMilliseconds, false);
    OnMainWindowCreated(fake.program, fake.watch);
    // Nobody runs: the lockfile beside the path box is watched for a client that starts there.
    EXPECT_EQ(fake.files.watched.count("C:\\typed\\lockfile"), watchable ? 1u : 0u);
    fake.Run(7, LockfileOf(7));
    fake.watch.SearchOnce();
    fake.services.RunWindowRoutines();
    ASSERT_EQ(fake.watch.followed(), 7u);
    EXPECT_EQ(fake.files.watched.count(lockfile), watchable ? 1u : 0u);
    EXPECT_EQ(fake.files.watched.size(), watchable ? 1u : 0u);
    EXPECT_EQ(fake.watch.NeedsTicks(), !watchable);
    if (!watchable) continue;

    // The lockfile rewritten in place: one read however many changes the system tells of.
    const std::size_t reads = fake.files.reads.size();
    fake.WriteLockfile(LockfileOf(7, "6000", "new"));
    for (int change = 0; change < 3; ++change) fake.files.watched[lockfile]();
    fake.services.RunWindowRoutines();
    EXPECT_EQ(fake.files.reads.size(), reads + 1);
    EXPECT_EQ(fake.watch.followed(), 7u);
    EXPECT_TRUE(fake.LabelsAtStart()) << "the new pair is a new client";
    EXPECT_EQ(FakeProgram::fetched.back(), (ClientCredentials{"6000", "new"}));

    // Written again as it is: one read of it, no look at the processes, the session goes on.
    const int walks = fake.processes.walks;
    const std::size_t fetches = FakeProgram::fetched.size();
    fake.files.watched[lockfile]();
    fake.services.RunWindowRoutines();
    EXPECT_EQ(fake.files.reads.size(), reads + 2);
    EXPECT_EQ(fake.processes.walks, walks);
    EXPECT_EQ(FakeProgram::fetched.size(), fetches);
    EXPECT_EQ(fake.sessionHost.ended, 1);
  }
  // Without a handle to wait on for its exit, the client is looked at on the timer.
  WatchedClient fake;
  fake.processes.waitable = false;
  fake.Run(7, LockfileOf(7));
  fake.watch.Start();
  EXPECT_TRUE(fake.watch.NeedsTicks());
}

TEST(PeriodicSearch, LooksSoonWhenAskedWhileResumed) {
  std::mutex mutex;
  std::condition_variable changed;
  int looks = 0;
  PeriodicSearch search(
      [&] {
        const std::lock_guard lock(mutex);
        ++looks;
        changed.notify_all();
      },
      kNeverMilliseconds);
  search.LookSoon();  // paused: nothing
  search.Resume();
  for (const int asked : {1, 2}) {
    search.LookSoon();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return looks >= asked; }));
  }
}

TEST(PeriodicSearch, LooksWhileResumedAndStopsWhenALookPausesIt) {
  std::mutex mutex;
  std::condition_variable changed;
  int looks = 0;
  std::unique_ptr<PeriodicSearch> search;
  search = std::make_unique<PeriodicSearch>(
      [&] {
        const std::lock_guard lock(mutex);
        if (++looks % 3 == 0) search->Pause();
        changed.notify_all();
      },
      1);
  // Paused, its thread ends; a resume starts another.
  for (const int pausedAt : {3, 6}) {
    search->Resume();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return looks >= pausedAt; }));
  }
  search.reset();
  EXPECT_EQ(looks, 6);
}

}  // namespace
}  // namespace tarnwick
