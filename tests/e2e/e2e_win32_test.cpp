// The whole tool against the simulated game client: Tarnwick.exe under Wine, driven through
// its window, with the client's side read from the simulator's request log and lobby file.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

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

// The practice lobby's two bodies with the start texts: the one clients since September 2026
// take, naming their custom practice-tool queue with the other members of the body such a
// client accepted, and the one older clients take.
const std::string kNewerPracticeBody = Utf8(
    u8"{\"customGameLobby\":{\"configuration\":{\"gameMode\":\"PRACTICETOOL\","
    u8"\"gameMutator\":\"\",\"gameServerRegion\":\"\",\"mapId\":11,"
    u8"\"mutators\":{\"id\":3140},\"spectatorPolicy\":\"AllAllowed\","
    u8"\"spectatorDelayEnabled\":true,\"teamSize\":5,\"hidePublicly\":false,"
    u8"\"aramMapMutator\":\"NONE\"},\"lobbyName\":\"5v5训练营\",\"hidePublicly\":false,"
    u8"\"lobbyPassword\":null},\"queueId\":3140}");
const std::string kOlderPracticeBody = Utf8(
    u8"{\"customGameLobby\":{\"configuration\":{\"gameMode\":\"PRACTICETOOL\","
    u8"\"gameMutator\":\"\",\"gameServerRegion\":\"\",\"mapId\":11,"
    u8"\"mutators\":{\"id\":1},\"spectatorPolicy\":\"AllAllowed\",\"teamSize\":5},"
    u8"\"lobbyName\":\"5v5训练营\",\"lobbyPassword\":null},\"isCustom\":true}");

TEST_F(EndToEnd, PracticeLobbySendsTheStartTextsAsUtf8) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");

  // Today's client: one lobby, made from the body that names its practice queue. The click
  // does not wait for the queue list; sent before the list is in, the older body goes first
  // and is refused.
  const auto answers = sim_.LobbyAnswers();
  ASSERT_FALSE(answers.empty());
  ASSERT_LE(answers.size(), 2u);
  EXPECT_EQ(answers.back(), std::pair(200, kNewerPracticeBody));
  if (answers.size() == 2) {
    EXPECT_EQ(answers.front(), std::pair(500, kOlderPracticeBody));
  }
  EXPECT_EQ(sim_.LobbyName(), Utf8(u8"5v5训练营"));

  const auto lobbies = sim_.Requests(kLobbyPath);
  ASSERT_EQ(lobbies.size(), answers.size());
  const LoggedRequest& lobby = lobbies.back();
  EXPECT_EQ(lobby.method, "POST");
  EXPECT_EQ(lobby.body, kNewerPracticeBody);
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

// An older client lists no custom queues: the older body, alone; and when today's client
// could not give its list, a refusal of the older body brings the newer one.
TEST_F(EndToEnd, PracticeLobbyOnOlderClientsAndWithoutTheList) {
  struct Case {
    const char* scenario;
    std::vector<std::pair<int, std::string>> answers;
  };
  const Case cases[] = {
      {"custom-queues=0", {{200, kOlderPracticeBody}}},
      {"queues=0", {{500, kOlderPracticeBody}, {200, kNewerPracticeBody}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The list is read once per client: the scenario is in place before the tool starts.
    ASSERT_TRUE(sim_.Control(std::string("reset\n") + c.scenario));
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
    sim_.ClearLog();
    EXPECT_EQ(ClickForStatus(kPracticeButton, L"无"), L"true");
    EXPECT_EQ(sim_.LobbyAnswers(), c.answers);
    EXPECT_EQ(app_.Close(), 0u);
  }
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
    // Two when the click came before the client's queue list: the older body is refused first.
    const auto lobbies = sim_.Requests(kLobbyPath);
    ASSERT_FALSE(lobbies.empty());
    ASSERT_LE(lobbies.size(), 2u);
    for (const LoggedRequest& lobby : lobbies) {
      EXPECT_EQ(lobby.CountHeader("Authorization: Basic " +
                                  EncodeBase64(std::string("riot:") + password)),
                1);
      EXPECT_EQ(
          lobby.CountHeader("Referer: https://127.0.0.1:" + sim_.LockfileMember(3) + kLobbyPath),
          1);
      for (const std::string& header : lobby.headers)
        EXPECT_EQ(header.find("x@127"), std::string::npos) << header;
    }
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
  // The new client's queue list may not be in yet: then the older body goes first, refused.
  const auto lobbies = sim_.Requests(kLobbyPath);
  ASSERT_FALSE(lobbies.empty());
  ASSERT_LE(lobbies.size(), 2u);
  for (const LoggedRequest& lobby : lobbies) EXPECT_EQ(lobby.CountHeader(newAuthorization), 1);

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
  const auto answers = sim_.LobbyAnswers();
  EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                          [](const auto& answer) { return answer.first == 200; }),
            1)
      << "three clicks during one request";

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

  // With a client whose queue list cannot be read, as without a client.
  ASSERT_TRUE(sim_.Control("queues=0"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  sim_.ClearLog();
  app_.Click(kQueueList);
  const auto opened = [&] { return ReadWholeFile(browserLog).value_or(""); };
  EXPECT_TRUE(WaitFor([&] { return !opened().empty(); }, 15000)) << "the browser was not asked";
  EXPECT_TRUE(opened().starts_with("https://")) << opened();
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
