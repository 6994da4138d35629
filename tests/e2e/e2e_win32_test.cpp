// The whole tool against the simulated game client: Tarnwick.exe under Wine, driven through
// its window, with the client's side read from the simulator's request log and lobby file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_driver_win32.h"
#include "client/stand_in_win32.h"
#include "sim/mini_json.h"

namespace tarnwick {
namespace {

constexpr int kPathBox = 1002, kName = 1006, kLevel = 1008, kExperience = 1010, kInit = 1011,
              kQueueBox = 1013, kQueueButton = 1014, kLobbyNameBox = 1016, kStatus = 1018,
              kQueueList = 1019, kTeamSizeBox = 1021, kPracticeButton = 1022;
constexpr wchar_t kNotRunning[] = L"游戏未运行";
constexpr wchar_t kLockfileError[] = L"lockfile文件读取错误";
constexpr char kProfilePath[] = "/lol-summoner/v1/current-summoner";
constexpr char kLobbyPath[] = "/lol-lobby/v2/lobby";

std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr)));
  return narrow;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[16384];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  return content;
}

bool WriteWholeFile(const std::wstring& path, const std::string& content) {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

std::string EncodeBase64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned value = 0;
    for (std::size_t k = 0; k < 3; ++k)
      value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(value >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

struct LoggedRequest {
  std::string method, target;
  std::vector<std::string> headers;
  std::string body;

  int CountHeader(const std::string& line) const {
    int count = 0;
    for (const std::string& header : headers) count += header == line;
    return count;
  }
};

// The simulated client, seen from the Windows side through its folder.
class Simulator {
 public:
  Simulator() : dir_(WindowsPathFromEnvironment(L"TARNWICK_SIM_DIR")) {}
  bool available() const { return !dir_.empty() && ReadWholeFile(dir_ + L"\\sim.pid"); }

  // Applies NAME=VALUE lines and commands; waits until the simulator has applied them.
  bool Control(const std::string& lines) {
    const std::string id = std::to_string(++sequence_) + "-" + std::to_string(GetTickCount64());
    // Once in a long run the write failed at once; it is tried again for a while, and the
    // error is named when it keeps failing.
    const bool written = WaitFor(
        [&] {
          return WriteWholeFile(dir_ + L"\\control.tmp", lines + "\nid=" + id + "\n") &&
                 MoveFileExW((dir_ + L"\\control.tmp").c_str(), (dir_ + L"\\control").c_str(),
                             MOVEFILE_REPLACE_EXISTING);
        },
        5000);
    if (!written) {
      ADD_FAILURE() << "the control file was not written: error " << GetLastError();
      return false;
    }
    return WaitFor([&] { return ReadWholeFile(dir_ + L"\\ack") == id; }, 60000);
  }

  // The client's executable, as the tool should find it.
  std::wstring ClientPath() const {
    std::string hostPath = ReadWholeFile(dir_ + L"\\lockfile-path").value_or("");
    while (!hostPath.empty() && hostPath.back() == '\n') hostPath.pop_back();
    std::wstring path = L"Z:" + WideFromUtf8(hostPath);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    return path.substr(0, path.rfind(L'\\')) + L"\\LeagueClient.exe";
  }
  std::optional<std::string> Lockfile() const {
    const std::wstring exe = ClientPath();
    return ReadWholeFile(exe.substr(0, exe.rfind(L'\\')) + L"\\lockfile");
  }
  // Member `index` (from 1) of the lockfile.
  std::string LockfileMember(int index) const {
    std::string rest = Lockfile().value_or("");
    for (int i = 1; i < index; ++i) {
      const std::size_t colon = rest.find(':');
      if (colon == std::string::npos) return "";
      rest.erase(0, colon + 1);
    }
    return rest.substr(0, rest.find(':'));
  }

  void ClearLog() const {
    DeleteFileW((dir_ + L"\\requests.log").c_str());
    DeleteFileW((dir_ + L"\\lobby.json").c_str());
  }
  std::vector<LoggedRequest> Requests(const std::string& path = "") const {
    std::vector<LoggedRequest> requests;
    const std::string log = ReadWholeFile(dir_ + L"\\requests.log").value_or("");
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      at = end + 1;
      if (line.starts_with("request ")) {
        LoggedRequest request;
        const std::size_t space = line.find(' ', 8);
        request.method = line.substr(8, space - 8);
        request.target = line.substr(space + 1);
        requests.push_back(request);
      } else if (requests.empty()) {
        continue;
      } else if (line.starts_with("header ")) {
        requests.back().headers.push_back(line.substr(7));
      } else if (line.starts_with("body ")) {
        for (std::size_t i = 5; i + 1 < line.size(); i += 2)
          requests.back().body += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
      }
    }
    std::erase_if(requests, [&](const LoggedRequest& r) {
      return !path.empty() && r.target.substr(0, r.target.find('?')) != path;
    });
    return requests;
  }
  // The name of the last lobby the client made, in UTF-8.
  std::optional<std::string> LobbyName() const {
    const auto lobby = sim::json::Parse(ReadWholeFile(dir_ + L"\\lobby.json").value_or(""));
    const sim::json::Value* config = lobby ? lobby->Member("gameConfig") : nullptr;
    const sim::json::Value* name = config ? config->Member("customLobbyName") : nullptr;
    if (!name) return std::nullopt;
    return name->text;
  }

 private:
  std::wstring dir_;
  int sequence_ = 0;
};

// The record's game name and tag line, as the tool shows them when the display name is empty.
const std::wstring kGameNameAndTag = L"暮光之城的守望者#60123";

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(!WindowsPathFromEnvironment(L"TARNWICK_EXE").empty() && sim_.available())
        << "needs TARNWICK_EXE and a running simulated client in TARNWICK_SIM_DIR";
    wchar_t codePage[16]{};
    if (GetEnvironmentVariableW(L"TARNWICK_EXPECT_ACP", codePage, 16)) {
      ASSERT_EQ(GetACP(), std::wcstoul(codePage, nullptr, 10))
          << "not the ANSI code page asked for";
    }
    // Every test starts from a running client with the default scenario.
    ASSERT_TRUE(sim_.Control(sim_.Lockfile() ? "reset" : "reset\nrestart"));
    sim_.ClearLog();
  }

  // Starts the tool and waits until the profile fetch of its start has filled the name.
  void StartAndWaitForProfile(const std::wstring& name = kGameNameAndTag) {
    ASSERT_NO_FATAL_FAILURE(app_.Start());
    ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) == name; }, 15000))
        << "name label: " << Utf8FromWide(app_.Text(kName));
  }
  // Clicks `button` and waits for the status label to change from what it shows now.
  std::wstring ClickForStatus(int button, const std::wstring& before) {
    app_.SetText(kStatus, before);
    app_.Click(button);
    WaitFor([&] { return app_.Text(kStatus) != before; }, 15000);
    return app_.Text(kStatus);
  }

  Simulator sim_;
  App app_;
};

TEST_F(EndToEnd, StartShowsTheClientPathAndThePlayer) {
  struct Case {
    const char* scenario;
    std::wstring name, level, experience;
  };
  const Case cases[] = {
      {"", kGameNameAndTag, L"187", L"1254/2976"},
      {"display-name=Zed Main 99", L"Zed Main 99", L"187", L"1254/2976"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    ASSERT_TRUE(sim_.Control(std::string("reset\n") + c.scenario));
    App app;
    ASSERT_NO_FATAL_FAILURE(app.Start());
    EXPECT_TRUE(WaitFor([&] { return app.Text(kExperience) == c.experience; }, 15000))
        << Utf8FromWide(app.Text(kExperience));
    EXPECT_EQ(app.Text(kName), c.name);
    EXPECT_EQ(app.Text(kLevel), c.level);
    EXPECT_EQ(lstrcmpiW(app.Text(kPathBox).c_str(), sim_.ClientPath().c_str()), 0)
        << Utf8FromWide(app.Text(kPathBox));
    EXPECT_TRUE(app.NoMessageWithin(300));
    EXPECT_EQ(app.Close(), 0u);
  }
  // The fetch authenticates itself, with the password of the lockfile.
  const auto profiles = sim_.Requests(kProfilePath);
  ASSERT_FALSE(profiles.empty());
  EXPECT_EQ(profiles.back().CountHeader("Authorization: Basic " +
                                        EncodeBase64("riot:" + sim_.LockfileMember(4))),
            1);
}

TEST_F(EndToEnd, SignedOutPlayerPutsTheStartTextsBack) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_TRUE(sim_.Control("signed-in=0"));
  app_.Click(kInit);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == L"未知"; }, 15000))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Text(kLevel), L"0000");
  EXPECT_EQ(app_.Text(kExperience), L"00/00");
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, PracticeLobbySendsTheStartTextsAsUtf8) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");

  const auto lobbies = sim_.Requests(kLobbyPath);
  ASSERT_EQ(lobbies.size(), 1u);
  const LoggedRequest& lobby = lobbies[0];
  EXPECT_EQ(lobby.method, "POST");
  EXPECT_EQ(lobby.body, Utf8(u8"{\r\n"
                             u8"    \"customGameLobby\":{\r\n"
                             u8"        \"configuration\":{\r\n"
                             u8"            \"gameMode\":\"PRACTICETOOL\",\r\n"
                             u8"            \"gameMutator\":\"\",\r\n"
                             u8"            \"gameServerRegion\":\"\",\r\n"
                             u8"            \"mapId\":11,\r\n"
                             u8"            \"mutators\":{\r\n"
                             u8"                \"id\":1\r\n"
                             u8"            },\r\n"
                             u8"            \"spectatorPolicy\":\"AllAllowed\",\r\n"
                             u8"            \"teamSize\":5\r\n"
                             u8"        },\r\n"
                             u8"        \"lobbyName\":\"5v5训练营\",\r\n"
                             u8"        \"lobbyPassword\":null\r\n"
                             u8"    },\r\n"
                             u8"    \"isCustom\":true\r\n"
                             u8"}"));
  EXPECT_EQ(sim_.LobbyName(), Utf8(u8"5v5训练营"));

  const std::string port = sim_.LockfileMember(3), password = sim_.LockfileMember(4);
  // The caller's lines in their order, then the completed ones, then the platform's own.
  const std::vector<std::string> expected = {
      "Host: 127.0.0.1:" + port,
      "Content-Type: application/json",
      "Connection: Keep-Alive",
      "Accept-Language: zh-CN,en,*",
      "User-Agent: Mozilla/5.0",
      "Authorization: Basic " + EncodeBase64("riot:" + password),
      // Wine's WinHTTP cannot decode compressed replies, so none is asked for (the notes).
      "Accept: */*",
      // The address without its user part, which holds the password.
      "Referer: https://127.0.0.1:" + port + kLobbyPath,
      "Content-Length: " + std::to_string(lobby.body.size()),
  };
  EXPECT_EQ(lobby.headers, expected);
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, PracticeLobbyNameAndRejection) {
  struct Case {
    const char* scenario;
    std::wstring typedName;
    std::optional<std::u8string_view> lobbyName;  // as the client should have made it
    std::wstring status;
  };
  const Case cases[] = {
      {"can-start=false", L"5v5训练营", u8"5v5训练营", L"false"},
      {"", L"  \"引号\" and \\back\\slash  ", u8"\"引号\" and \\back\\slash", L"true"},
      {"", L"a\\", u8"a\\", L"true"},
      // The euro sign is one byte in code page 936; taken for the first of two, it hid the
      // quote after it from the escaper.
      {"", L"€\"", u8"€\"", L"true"},
      {"drop=1", L"5v5训练营", std::nullopt, L"false"},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.typedName));
    ASSERT_TRUE(sim_.Control(std::string("reset\n") + c.scenario));
    sim_.ClearLog();
    app_.SetText(kLobbyNameBox, c.typedName);
    EXPECT_EQ(ClickForStatus(kPracticeButton, L"-"), c.status);
    EXPECT_EQ(sim_.LobbyName(), c.lobbyName ? std::optional(Utf8(*c.lobbyName)) : std::nullopt);
  }
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, QueueLobbyShowsTheScriptedAnswer) {
  struct Case {
    const char* canStart;
    std::wstring queueId;
    std::string body;  // sent
    std::wstring status;
  };
  const Case cases[] = {
      {"true", L"430", "{\"queueId\":430}", L"true"},
      {"false", L"430", "{\"queueId\":430}", L"false"},
      {"null", L"430", "{\"queueId\":430}", L"null"},
      // Not JSON: the client's 400 error object has no such member.
      {"true", L"", "{\"queueId\":}", L"false"},
      {"true", L"abc", "{\"queueId\":abc}", L"false"},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.queueId) + " " + c.canStart);
    ASSERT_TRUE(sim_.Control(std::string("can-start=") + c.canStart));
    sim_.ClearLog();
    app_.SetText(kQueueBox, c.queueId);
    EXPECT_EQ(ClickForStatus(kQueueButton, L"-"), c.status);
    const auto lobbies = sim_.Requests(kLobbyPath);
    ASSERT_EQ(lobbies.size(), 1u);
    EXPECT_EQ(lobbies[0].body, c.body);
  }
  EXPECT_EQ(WaitForSingleObject(app_.process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(app_.Close(), 0u);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// True while the window answers messages within a second.
bool Answers(const App& app) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(app.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

TEST_F(EndToEnd, HostileLobbyRepliesRunNothingAndHangNothing) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case cases[] = {
      {"script after a lone euro sign", "\x80',da={canStartActivity:31337})//"},
      {"endless loop after a lone euro sign", "\x80',function(){for(;;){}}())//"},
      {"huge exponent after a lone euro sign",
       "{\"canStartActivity\":true,\"s\":\"\x80\",\"n\":0.4e0066999999999999}"},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim_.Control("lobby-reply-hex=" + Hex(c.reply)));
    EXPECT_EQ(ClickForStatus(kQueueButton, L"-"), L"false");
    ASSERT_TRUE(Answers(app_)) << "the window no longer answers";
  }
  EXPECT_EQ(app_.Close(), 0u);
}

// The lobby reply lists its members by game name, in UTF-8: three Chinese characters are
// nine bytes, which read as code page 936 take the closing quote into the last character.
TEST_F(EndToEnd, QueueLobbyReadsMemberNamesOfAnyLength) {
  struct Case {
    std::u8string_view memberName;
    const char* canStart;
    std::wstring status;
  };
  const Case cases[] = {
      {u8"李小龙", "true", L"true"}, {u8"李小龙", "false", L"false"}, {u8"蓝色", "true", L"true"},
      {u8"天", "true", L"true"},     {u8"Zed李", "true", L"true"},
  };
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.memberName) + " " + c.canStart);
    ASSERT_TRUE(sim_.Control("member-name=" + Utf8(c.memberName) + "\ncan-start=" + c.canStart));
    EXPECT_EQ(ClickForStatus(kQueueButton, L"-"), c.status);
  }
  EXPECT_EQ(app_.Close(), 0u);
}

// A port member that is not a plain number could point the requests, password and all, at
// another host; the lockfile is refused instead and nothing goes out.
TEST_F(EndToEnd, LockfileWithABadPortIsRefusedAndNothingIsSent) {
  ASSERT_TRUE(sim_.Control("lockfile-port=" + sim_.LockfileMember(3) + "@127.0.0.2"));
  sim_.ClearLog();
  ASSERT_NO_FATAL_FAILURE(app_.Start());
  EXPECT_EQ(app_.AnswerMessage().text, kLockfileError);
  for (const char* port : {"18443@127.0.0.2", "0", "65536", "127.0.0.2/x", ""}) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(sim_.Control(std::string("lockfile-port=") + port));
    app_.SetText(kStatus, L"无");
    for (const int button : {kPracticeButton, kQueueButton}) {
      app_.Click(button);
      EXPECT_EQ(app_.AnswerMessage().text, kLockfileError);
    }
    EXPECT_TRUE(app_.NoMessageWithin(300));
    EXPECT_EQ(app_.Text(kStatus), L"无");
  }
  EXPECT_TRUE(sim_.Requests().empty()) << "a request went out";
  EXPECT_EQ(app_.Text(kName), L"未知") << "a profile fetch started";
  EXPECT_EQ(app_.Close(), 0u);
}

// A password that reads as the end of a user part and another host still reaches 127.0.0.1,
// whole, and only in the Authorization header.
TEST_F(EndToEnd, PasswordShapedLikeAnAddressStaysInItsPlace) {
  for (const char* password : {"x@127.0.0.2/", "x@127.0.0.2/?#%41 \\"}) {
    SCOPED_TRACE(password);
    ASSERT_TRUE(sim_.Control(std::string("reset\npassword=") + password));
    sim_.ClearLog();
    App app;
    ASSERT_NO_FATAL_FAILURE(app.Start());
    EXPECT_TRUE(WaitFor([&] { return app.Text(kName) == kGameNameAndTag; }, 15000));
    app.SetText(kStatus, L"-");
    app.Click(kPracticeButton);
    EXPECT_TRUE(WaitFor([&] { return app.Text(kStatus) != L"-"; }, 15000));
    EXPECT_EQ(app.Text(kStatus), L"true");
    const auto lobbies = sim_.Requests(kLobbyPath);
    ASSERT_EQ(lobbies.size(), 1u);
    EXPECT_EQ(lobbies[0].CountHeader("Authorization: Basic " +
                                     EncodeBase64(std::string("riot:") + password)),
              1);
    EXPECT_EQ(
        lobbies[0].CountHeader("Referer: https://127.0.0.1:" + sim_.LockfileMember(3) + kLobbyPath),
        1);
    for (const std::string& header : lobbies[0].headers)
      EXPECT_EQ(header.find("x@127"), std::string::npos) << header;
    EXPECT_EQ(app.Close(), 0u);
  }
}

// The client compresses its replies when the request accepts it; every action still reads
// them, whether the platform decodes them or never asks for them.
TEST_F(EndToEnd, CompressingClientIsUnderstood) {
  for (const char* coding : {"gzip", "deflate"}) {
    SCOPED_TRACE(coding);
    ASSERT_TRUE(sim_.Control(std::string("reset\ncompress=") + coding));
    App app;
    ASSERT_NO_FATAL_FAILURE(app.Start());
    EXPECT_TRUE(WaitFor([&] { return app.Text(kLevel) == L"187"; }, 15000));
    for (const int button : {kPracticeButton, kQueueButton}) {
      app.SetText(kStatus, L"-");
      app.Click(button);
      EXPECT_TRUE(WaitFor([&] { return app.Text(kStatus) != L"-"; }, 15000));
      EXPECT_EQ(app.Text(kStatus), L"true") << button;
    }
    EXPECT_EQ(app.Close(), 0u);
  }
}

TEST_F(EndToEnd, RestartIsFollowedAndAnExitPutsTheStartTextsBack) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::string oldPassword = sim_.LockfileMember(4);
  sim_.ClearLog();
  ASSERT_TRUE(sim_.Control("restart"));
  const std::string newPassword = sim_.LockfileMember(4);
  ASSERT_NE(newPassword, oldPassword);
  // No click: the new client's profile is fetched with its new password.
  const std::string newAuthorization =
      "Authorization: Basic " + EncodeBase64("riot:" + newPassword);
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto profiles = sim_.Requests(kProfilePath);
        return !profiles.empty() && profiles.back().CountHeader(newAuthorization) == 1;
      },
      15000));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000));
  sim_.ClearLog();
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  const auto lobbies = sim_.Requests(kLobbyPath);
  ASSERT_EQ(lobbies.size(), 1u);
  EXPECT_EQ(lobbies[0].CountHeader(newAuthorization), 1);

  ASSERT_TRUE(sim_.Control("gone"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == L"未知"; }, 15000));
  EXPECT_EQ(app_.Text(kLevel), L"0000");
  EXPECT_EQ(app_.Text(kExperience), L"00/00");
  EXPECT_TRUE(app_.NoMessageWithin(300));
  app_.SetText(kStatus, L"无");
  for (const int button : {kPracticeButton, kQueueButton, kInit}) {
    SCOPED_TRACE(button);
    app_.Click(button);
    EXPECT_EQ(app_.AnswerMessage().text, kNotRunning);
    EXPECT_TRUE(app_.NoMessageWithin(500));
    EXPECT_EQ(app_.Text(kStatus), L"无");
    EXPECT_EQ(app_.Text(kName), L"未知");
  }
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, ClientStartedAfterTheToolIsLoadedWithoutAClick) {
  ASSERT_TRUE(sim_.Control("gone"));
  ASSERT_NO_FATAL_FAILURE(app_.Start());
  EXPECT_EQ(app_.AnswerMessage().text, kNotRunning);
  ASSERT_TRUE(sim_.Control("restart"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000))
      << Utf8FromWide(app_.Text(kName));
  EXPECT_EQ(app_.Text(kExperience), L"1254/2976");
  EXPECT_EQ(lstrcmpiW(app_.Text(kPathBox).c_str(), sim_.ClientPath().c_str()), 0)
      << Utf8FromWide(app_.Text(kPathBox));
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
  EXPECT_EQ(app_.Close(), 0u);
}

// True when the window's thread handles a message within `milliseconds`.
bool Answers(HWND window, UINT milliseconds) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, milliseconds,
                             &result) != 0;
}

TEST_F(EndToEnd, SlowLobbyKeepsTheWindowAnsweringAndMakesOneLobby) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_TRUE(sim_.Control("lobby-delay-ms=3000"));
  sim_.ClearLog();
  app_.SetText(kStatus, L"-");
  app_.Click(kPracticeButton);
  app_.Click(kPracticeButton);
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests(kLobbyPath).empty(); }, 10000));
  EXPECT_TRUE(Answers(app_.window(), 500)) << "the window waits on the request";
  EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(app_.Control(kPracticeButton)); }, 2000))
      << "the button is not greyed while its request is out";
  EXPECT_EQ(app_.Text(kStatus), L"-");
  app_.Click(kPracticeButton);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"true"; }, 15000));
  EXPECT_TRUE(IsWindowEnabled(app_.Control(kPracticeButton)));
  EXPECT_EQ(sim_.Requests(kLobbyPath).size(), 1u) << "three clicks during one request";

  // Closing while a lobby request is out ends the process without waiting for its reply,
  // which is held far longer than the tool takes to close.
  ASSERT_TRUE(sim_.Control("lobby-delay-ms=120000"));
  sim_.ClearLog();
  app_.Click(kQueueButton);
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests(kLobbyPath).empty(); }, 10000));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, TwoQuickInitClicksFetchTheProfileTwice) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_TRUE(sim_.Control("delay-ms=300"));
  sim_.ClearLog();
  app_.SetText(kName, L"-");
  app_.Click(kInit);
  app_.Click(kInit);
  EXPECT_TRUE(WaitFor([&] { return sim_.Requests(kProfilePath).size() >= 2; }, 10000));
  // The name was cleared before the clicks: once it shows again, their replies have come.
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 10000));
  EXPECT_EQ(sim_.Requests(kProfilePath).size(), 2u);
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(EndToEnd, QueueListGoesToTheSystemBrowser) {
  const std::wstring browser = WindowsPathFromEnvironment(L"TARNWICK_BROWSER");
  const std::wstring browserLog = WindowsPathFromEnvironment(L"TARNWICK_BROWSER_LOG");
  wchar_t hostBrowser[1024]{};
  ASSERT_TRUE(!browser.empty() && !browserLog.empty() &&
              GetEnvironmentVariableW(L"TARNWICK_BROWSER", hostBrowser, 1024))
      << "TARNWICK_BROWSER and TARNWICK_BROWSER_LOG name no recording browser";
  // Wine's shell hands web addresses to the host programs listed here.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostBrowser),
                 static_cast<DWORD>((wcslen(hostBrowser) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  DeleteFileW(browserLog.c_str());

  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  sim_.ClearLog();
  app_.Click(kQueueList);
  const auto opened = [&] { return ReadWholeFile(browserLog).value_or(""); };
  EXPECT_TRUE(WaitFor([&] { return !opened().empty(); }, 15000)) << "the browser was not asked";
  EXPECT_TRUE(opened().starts_with("http://")) << opened();
  EXPECT_NE(opened().find("/docs/lol/queues.json"), std::string::npos) << opened();
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_TRUE(sim_.Requests().empty()) << "the queue list loads no credentials";
  EXPECT_EQ(app_.Close(), 0u);
}

// Milliseconds from WM_CLOSE to the end of the process, or nothing when it does not end.
std::optional<ULONGLONG> CloseAndTime(App& app, DWORD& code) {
  PostMessageW(app.window(), WM_CLOSE, 0, 0);
  const ULONGLONG start = GetTickCount64();
  if (WaitForSingleObject(app.process(), 30000) != WAIT_OBJECT_0) return std::nullopt;
  const ULONGLONG elapsed = GetTickCount64() - start;
  GetExitCodeProcess(app.process(), &code);
  return elapsed;
}

TEST_F(EndToEnd, ClosingDuringASlowProfileFetchEndsAtOnce) {
  // Under Wine a process takes about two seconds to end even when idle, so the time is
  // measured against an idle tool's, with the fetch held far longer than that.
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  DWORD code = 0xDEAD;
  const std::optional<ULONGLONG> idle = CloseAndTime(app_, code);
  ASSERT_TRUE(idle);
  EXPECT_EQ(code, 0u);

  ASSERT_TRUE(sim_.Control("delay-ms=10000"));
  sim_.ClearLog();
  App slow;
  ASSERT_NO_FATAL_FAILURE(slow.Start());
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests(kProfilePath).empty(); }, 10000))
      << "no profile fetch started";
  code = 0xDEAD;
  const std::optional<ULONGLONG> closing = CloseAndTime(slow, code);
  ASSERT_TRUE(closing) << "still running";
  EXPECT_LE(*closing, std::max<ULONGLONG>(*idle, 1000) + 1000) << "idle: " << *idle;
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace tarnwick
