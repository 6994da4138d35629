#include "actions/diagnosis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "actions/client_api.h"
#include "actions/fake_client.h"
#include "client/fakes.h"
#include "web/recording_request_object.h"

namespace tarnwick {
namespace {

// Every system time is 9 o'clock on one day, its seconds the time's last digit.
std::optional<LocalTime> FakeLocalTime(std::uint64_t systemTime) {
  // With the date and hour fixed, the report does not depend on the machine's clock or time zone.
  // A start time of 2000 gives 09:00:00, since 2000 % 10 is 0.
  return LocalTime{2026, 12, 15, 9, 0, static_cast<int>(systemTime % 10)};
}

std::string ReportOf(Program& program, std::uint32_t followed = 0) {
  Diagnosis diagnosis;
  diagnosis.version = "1.2.3-4-gabcdef0";
  diagnosis.clients = DiagnoseClients(LookAtClients(program.sources(), ""), FakeLocalTime);
  diagnosis.followed = followed;
  diagnosis.requests = DiagnoseRequests(program.requestLog.LastOfEach(), FakeLocalTime);
  return DiagnosisText(diagnosis);
}

// A request object whose every exchange fails as `failure` says.
class FailingRequestObject final : public RequestObject {
 public:
  // The failure is fixed at construction and Failure() gives it at any time. Every setup step
  // succeeds, so the exchange gets as far as Send and fails there, as it would with a real
  // connection.
  explicit FailingRequestObject(RequestFailure failure) : failure_(failure) {}
  bool SetTimeouts(int, int, int, int) override { return true; }
  bool SetProxy(int, const Text&) override { return true; }
  bool Open(const Text&, const Text&, bool) override { return true; }
  bool Option(int, int) override { return true; }
  bool SetRequestHeader(const Text&, const Text&) override { return true; }
  // Both overloads fail, so a request ends the same way whether its body goes out as text or as
  // bytes.
  bool Send(const Text&) override { return false; }
  bool Send(const Bytes&) override { return false; }
  Bytes ResponseBody() override { return {}; }
  Text GetAllResponseHeaders() override { return {}; }
  // Zero stands for no HTTP answer, so the report has to take its words from Failure().
  int Status() override { return 0; }
  RequestFailure Failure() override { return failure_; }
  void Abort() override {}

 private:
  RequestFailure failure_;
};

// The lockfile lies in the client's own folder. The table expects the report to name this very
// path when the file is absent, so the two constants must change together.
constexpr char kClient[] = "C:\\Game\\LeagueClient.exe";
constexpr char kLockfile[] = "C:\\Game\\lockfile";
// The expected texts spell this number out as 31, so a change here needs one there too.
constexpr std::uint32_t kUiProcess = 31;

struct UiProcessCase {
  // Turned into a start time of 1000 or 3000 around the client's 2000.
  bool startedBeforeClient = false;
  CommandLineRead read;
};

struct SourceCase {
  const char* name;
  // The file's whole content; nullopt leaves the file out, which the report tells apart from a
  // file it cannot make sense of.
  std::optional<std::string> lockfile;
  std::optional<UiProcessCase> ui;
  std::u8string_view pair;
  std::u8string_view why;  // the line that says what the sources saw; empty for none
};

// Builds a successful read only. Reads that were denied or unavailable carry no line, so the table
// writes those out in full.
CommandLineRead Line(std::string line, CommandLineRead::Road road) {
  return {.status = CommandLineRead::Status::kRead, .line = std::move(line), .road = road};
}

TEST(Diagnosis, SaysWhichSourceGaveThePairOrWhyNoneDid) {
  // Holds a complete pair and names process 7, the client's number in the loop below. The row with
  // the older UI process uses this line too, so that nothing but its start time can rule it out.
  const std::string withPair =
      "\"C:\\Game\\LeagueClientUx.exe\" --app-port=50002 --remoting-auth-token=tok --app-pid=7";
  // Can be read and names the right client but has neither port nor token, so the read succeeds
  // and still gives no pair.
  const std::string withoutPair = "\"C:\\Game\\LeagueClientUx.exe\" --app-pid=7";
  // A row checks one reason line, which is why the first two rows have the same input: one looks
  // for the UI process's reason, the other for the lockfile's. The last row shows that a pair
  // found on the UI line still leaves the missing lockfile mentioned.
  const std::vector<SourceCase> cases = {
      {"no lockfile, no UI process", std::nullopt, std::nullopt, u8"端口和密码: 无",
       u8"UI 进程: 没有在它之后启动、属于它的 LeagueClientUx.exe"},
      {"no lockfile", std::nullopt, std::nullopt, u8"端口和密码: 无",
       u8"lockfile: 不存在 (C:\\Game\\lockfile)"},
      {"lockfile not one", "not a lockfile", std::nullopt, u8"端口和密码: 无",
       u8"lockfile: 无法读取或内容无效"},
      {"lockfile too large", std::string(5000, 'x'), std::nullopt, u8"端口和密码: 无",
       u8"lockfile: 无法读取或内容无效"},
      {"lockfile of another process", "LeagueClient:999:50001:pw:https", std::nullopt,
       u8"端口和密码: 无", u8"lockfile: 属于另一个进程"},
      {"UI process older than the client", std::nullopt,
       UiProcessCase{true, Line(withPair, CommandLineRead::Road::kQuery)}, u8"端口和密码: 无",
       u8"UI 进程: 没有在它之后启动、属于它的 LeagueClientUx.exe"},
      {"UI line refused", std::nullopt,
       UiProcessCase{false,
                     {.status = CommandLineRead::Status::kDenied,
                      .line = {},
                      .road = CommandLineRead::Road::kQuery}},
       u8"端口和密码: 无",
       u8"UI 进程: 进程 31 拒绝读取命令行 (权限不足), 读取方式: NtQueryInformationProcess"},
      {"UI line without the pair", std::nullopt,
       UiProcessCase{false, Line(withoutPair, CommandLineRead::Road::kMemory)}, u8"端口和密码: 无",
       u8"UI 进程: 进程 31 的命令行没有端口和密码, 读取方式: 进程内存中的参数"},
      {"UI line not read yet", std::nullopt,
       UiProcessCase{false,
                     {.status = CommandLineRead::Status::kUnavailable,
                      .line = {},
                      .road = CommandLineRead::Road::kMemory}},
       u8"端口和密码: 无", u8"UI 进程: 进程 31 的命令行未能读取"},
      {"lockfile", "LeagueClient:7:50001:pw:https", std::nullopt,
       u8"端口和密码: 来自 lockfile C:\\Game\\lockfile", u8""},
      {"UI line with the pair", std::nullopt,
       UiProcessCase{false, Line(withPair, CommandLineRead::Road::kQuery)},
       u8"端口和密码: 来自 UI 进程 31 的命令行, 读取方式: NtQueryInformationProcess",
       u8"lockfile: 不存在"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram fake;
    fake.processes.processes = {{7, "LeagueClient.exe", kClient, 2000}};
    if (c.lockfile) fake.files.files[kLockfile] = *c.lockfile;
    if (c.ui) {
      // Only a UI process started after its client counts as the client's. 3000 is later than 2000
      // and is accepted; 1000 is earlier and is passed over, even with a good command line.
      fake.processes.processes.push_back(
          {kUiProcess, "LeagueClientUx.exe", "", c.ui->startedBeforeClient ? 1000u : 3000u});
      fake.processes.commandLines[kUiProcess] = c.ui->read;
    }
    const std::string report = ReportOf(fake.program);
    EXPECT_NE(report.find(Utf8(c.pair)), std::string::npos) << report;
    // An empty `why` is found in any text, so for such a row the check below does the work.
    EXPECT_NE(report.find(Utf8(c.why)), std::string::npos) << report;
    if (c.why.empty()) {
      // When the lockfile gave the pair, the report should not speak of UI processes at all.
      EXPECT_EQ(report.find("UI "), std::string::npos) << report;
    }
  }
}

TEST(Diagnosis, NamesTheSystemTheClientsTheFollowedOneAndEachKindOfRequest) {
  // The gaps are deliberate. Client 8 has no image path or start time, two kinds of request are
  // left out, and two requests have no `when`, so the report must put words in place of each
  // missing value.
  Diagnosis diagnosis{
      .version = "1.2.3",
      .taken = LocalTime{2026, 1, 2, 3, 4, 5},
      .windows = {.major = 10, .minor = 0, .build = 19045, .system64 = true, .elevated = true},
      .clients = {{.processId = 7,
                   .imagePath = kClient,
                   .lockfilePath = kLockfile,
                   .started = LocalTime{2026, 1, 2, 3, 0, 9},
                   .source = PairSource::kLockfile},
                  {.processId = 8, .lockfilePath = kLockfile}},
      .followed = 7,
      .requests = {{.kind = RequestKind::kProfile,
                    .host = "127.0.0.1",
                    .port = 50001,
                    .status = 200,
                    .milliseconds = 12,
                    .when = LocalTime{2026, 1, 2, 3, 4, 0}},
                   {.kind = RequestKind::kQueueLobby,
                    .host = "127.0.0.1",
                    .port = 50001,
                    .failure = RequestFailure::kTimedOut,
                    .milliseconds = 15000},
                   {.kind = RequestKind::kEventStream,
                    .host = "127.0.0.1",
                    .port = 50001,
                    .status = 101,
                    .milliseconds = 3}}};
  const std::string report = DiagnosisText(diagnosis);
  // The closing newline proves that nothing follows on the line. The piece for process 8 spans
  // three lines, which ties both unknown values to that client and shows that it is not marked as
  // followed.
  for (const std::u8string_view line : {
           u8"版本: 1.2.3\n",
           u8"时间: 2026-01-02 03:04:05\n",
           u8"Windows: 10.0.19045, 64 位系统, 以管理员身份运行: 是\n",
           u8"游戏客户端: 2 个\n",
           u8"  进程 7 (正在跟随)\n",
           u8"    路径: C:\\Game\\LeagueClient.exe\n",
           u8"    启动时间: 2026-01-02 03:00:09\n",
           u8"  进程 8\n    路径: 无法读取\n    启动时间: 未知\n",
           u8"正在跟随: 进程 7\n",
           u8"  玩家资料: 127.0.0.1:50001, HTTP 200, 12 ms, 2026-01-02 03:04:00\n",
           u8"  创建多人训练营: 尚未发出\n",
           u8"  根据ID创建: 127.0.0.1:50001, 超时, 15000 ms, 未知\n",
           u8"  队列列表: 尚未发出\n",
           u8"  事件流: 127.0.0.1:50001, HTTP 101, 3 ms, 未知\n",
       })
    EXPECT_NE(report.find(Utf8(line)), std::string::npos) << Utf8(line) << "\n" << report;

  // The opposite of each choice above: a 32-bit system, no elevation, no clients and none
  // followed.
  const std::string none = DiagnosisText({.windows = {.major = 6, .minor = 1, .build = 7601}});
  for (const std::u8string_view line : {u8"Windows: 6.1.7601, 32 位系统, 以管理员身份运行: 否\n",
                                        u8"游戏客户端: 未运行\n", u8"正在跟随: 无\n"})
    EXPECT_NE(none.find(Utf8(line)), std::string::npos) << Utf8(line) << "\n" << none;
}

TEST(Diagnosis, RecordsEachRequestsServerStatusOrFailureAndTime) {
  FakeProgram fake;
  RecordingRequestObject answered;
  // An HTTP error is still an answer, so the report gives the status 404 and no failure words.
  answered.status = 404;
  SendRecorded(fake.program.requestLog, RequestKind::kProfile,
               {.url = "https://127.0.0.1:50001/lol-summoner/v1/current-summoner"}, &answered);
  // Each failure has a kind of its own because the log keeps one request per kind; a second
  // failure of the same kind would hide the first.
  const struct {
    RequestKind kind;
    RequestFailure failure;
    std::u8string_view line;
  } failures[] = {
      {RequestKind::kPracticeLobby, RequestFailure::kRefused,
       u8"创建多人训练营: 127.0.0.1:50002, 无法连接"},
      {RequestKind::kQueueLobby, RequestFailure::kSecureChannel,
       u8"根据ID创建: 127.0.0.1:50002, TLS 握手失败"},
      {RequestKind::kQueueList, RequestFailure::kConnectionLost,
       u8"队列列表: 127.0.0.1:50002, 连接中断"},
      {RequestKind::kEventStream, RequestFailure::kTooLarge,
       u8"事件流: 127.0.0.1:50002, 回复超过 4 MB"},
  };
  for (const auto& f : failures) {
    FailingRequestObject failing(f.failure);
    SendRecorded(fake.program.requestLog, f.kind, {.url = "https://127.0.0.1:50002/x"}, &failing);
  }
  const std::string report = ReportOf(fake.program);
  // The piece stops before the milliseconds, which the test does not control.
  EXPECT_NE(report.find(Utf8(u8"玩家资料: 127.0.0.1:50001, HTTP 404, ")), std::string::npos)
      << report;
  for (const auto& f : failures)
    EXPECT_NE(report.find(Utf8(f.line)), std::string::npos) << Utf8(f.line) << "\n" << report;

  // The later request of a kind replaces the earlier; one without an object failed.
  SendRecorded(fake.program.requestLog, RequestKind::kProfile, {.url = "https://127.0.0.1:50003/"},
               nullptr);
  EXPECT_NE(ReportOf(fake.program).find(Utf8(u8"玩家资料: 127.0.0.1:50003, 失败, ")),
            std::string::npos);
}

// Two clients of each edition, in folders named in Chinese and in characters code page 936
// lacks; the report tells them apart and holds none of their passwords or tokens, nor the
// launcher's pair on a UI line, nor anything of a request but its server and outcome.
TEST(Diagnosis, ShowsEveryClientWholeAndNoSecret) {
  FakeProgram fake;
  const std::string chinese = Utf8(u8"D:\\英雄联盟\\LeagueClient\\LeagueClient.exe");
  const std::string outside = Utf8(u8"E:\\Trò chơi Việt 😀\\LeagueClient.exe");
  const std::string wegame = Utf8(u8"F:\\WeGame\\英雄联盟\\LeagueClient.exe");
  const std::string other = Utf8(u8"G:\\Ελληνικά\\LeagueClient.exe");
  // Clients 11 and 12 get lockfiles below; 21 and 22 get none, so their pairs have to come from UI
  // processes 31 and 32.
  fake.processes.processes = {{11, "LeagueClient.exe", chinese}, {12, "LeagueClient.exe", outside},
                              {21, "LeagueClient.exe", wegame},  {22, "LeagueClient.exe", other},
                              {31, "LeagueClientUx.exe", ""},    {32, "LeagueClientUx.exe", ""}};
  fake.files.files[LockfilePathFor(chinese)] = "LeagueClient:11:50011:LOCKPASS-ONE-7f3a:https";
  fake.files.files[LockfilePathFor(outside)] = "LeagueClient:12:50012:LOCKPASS-TWO-91bc:https";
  // The launcher's token and port come first on the line. A search for "app-port=" without its
  // leading dashes would stop at 60001 instead of the client's own port.
  const auto uiLine = [](std::string_view token, int port, int pid) {
    return "\"LeagueClientUx.exe\" --riotclient-auth-token=LAUNCHER-DECOY-88aa "
           "--riotclient-app-port=60001 --app-port=" +
           std::to_string(port) + " --remoting-auth-token=" + std::string(token) +
           " --app-pid=" + std::to_string(pid);
  };
  // The two UI lines are read by different roads, so the report must show both ways of reading.
  fake.processes.commandLines[31] =
      Line(uiLine("UXTOKEN-A-5d2e", 50021, 21), CommandLineRead::Road::kQuery);
  fake.processes.commandLines[32] =
      Line(uiLine("UXTOKEN-B-c04f", 50022, 22), CommandLineRead::Road::kMemory);

  // A lobby request as the tool sends one, with a password in its address and headers, a query
  // and a reply with a cookie and a body.
  const ClientCredentials pair{"50011", "LOCKPASS-ONE-7f3a"};
  // Each place a request can carry something private gets its own marker, so a failed check tells
  // which part leaked into the report.
  RecordingRequestObject object;
  object.status = 200;
  object.responseHeaders = "Set-Cookie: session=COOKIE-SECRET-3e1d";
  object.responseBody = TextToBytes("{\"secret\":\"BODY-SECRET-6a0c\"}");
  SendRecorded(fake.program.requestLog, RequestKind::kPracticeLobby,
               {.url = ConcatText(BuildLobbyUrl(pair), "?key=QUERY-SECRET-2f7b"),
                .method = HttpMethod::kPost,
                .headers = BuildLobbyHeaders(pair)},
               &object);

  const std::string report = ReportOf(fake.program, 21);
  // Process number and path are joined into one piece, so a path shown under the wrong client does
  // not match.
  for (const std::string& expected : {
           "  " + Utf8(u8"进程 11") + "\n    " + Utf8(u8"路径: ") + chinese + "\n",
           "  " + Utf8(u8"进程 12") + "\n    " + Utf8(u8"路径: ") + outside + "\n",
           Utf8(u8"端口和密码: 来自 lockfile ") + LockfilePathFor(chinese) + "\n",
           Utf8(u8"端口和密码: 来自 lockfile ") + LockfilePathFor(outside) + "\n",
           "  " + Utf8(u8"进程 21 (正在跟随)") + "\n    " + Utf8(u8"路径: ") + wegame + "\n",
           Utf8(u8"端口和密码: 来自 UI 进程 31 的命令行, 读取方式: NtQueryInformationProcess\n"),
           Utf8(u8"端口和密码: 来自 UI 进程 32 的命令行, 读取方式: 进程内存中的参数\n"),
           Utf8(u8"创建多人训练营: 127.0.0.1:50011, HTTP 200, "),
       })
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;

  // The vector type is spelled out because the list mixes literals with std::string, from which a
  // loop cannot deduce one type. Short entries such as "riot" and "60001" forbid that text
  // anywhere in the report, so the paths and ports above must not contain them. The pairs are also
  // searched for as BuildClientCredentials writes them, not just as plain passwords.
  for (const std::string& secret : std::vector<std::string>{
           "LOCKPASS-ONE-7f3a", "LOCKPASS-TWO-91bc", "UXTOKEN-A-5d2e", "UXTOKEN-B-c04f",
           "LAUNCHER-DECOY-88aa", "60001", "QUERY-SECRET-2f7b", "COOKIE-SECRET-3e1d",
           "BODY-SECRET-6a0c", "riot", "Basic", "lol-lobby", BuildClientCredentials(pair),
           BuildClientCredentials({"50021", "UXTOKEN-A-5d2e"})})
    EXPECT_EQ(report.find(secret), std::string::npos) << secret << "\n" << report;
}

}  // namespace
}  // namespace tarnwick
