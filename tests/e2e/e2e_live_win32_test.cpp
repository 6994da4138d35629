// The tool following the simulated client live: events of its stream shown without a
// request, the stream's end and return, hostile and heavy events, a client without a stream,
// and the ID参照表 menu of the client's queues.
#include "e2e/e2e_support_win32.h"

namespace tarnwick {
namespace {

// Milliseconds the window takes to answer a message, or nothing when it does not within 5 s.
std::optional<ULONGLONG> AnswerTime(HWND window) {
  const ULONGLONG start = GetTickCount64();
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result)) return std::nullopt;
  return GetTickCount64() - start;
}

class Live : public EndToEnd {
 protected:
  // A new level on the stream shows in the level label, with no request made for it.
  void ExpectLevelEventShows(int level) {
    sim_.ClearLog();
    ASSERT_TRUE(sim_.Control("level=" + std::to_string(level)));
    EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == std::to_wstring(level); }, 15000))
        << Utf8FromWide(app_.Text(kLevel));
    EXPECT_TRUE(sim_.Requests(kProfilePath).empty()) << "the level was requested";
  }
  // Waits for a new stream to have subscribed and read the player, the client's `profiles`-th
  // request for it since the log was cleared.
  bool NextStream(std::size_t profiles) {
    return WaitFor(
        [&] {
          return sim_.StreamsSubscribed() >= 1 && sim_.Requests(kProfilePath).size() >= profiles;
        },
        20000);
  }

  // Wine's shell hands web addresses to the recording browser; its log names what it opened.
  std::wstring UseRecordingBrowser() {
    const std::wstring log = WindowsPathFromEnvironment(L"TARNWICK_BROWSER_LOG");
    wchar_t hostBrowser[1024]{};
    EXPECT_TRUE(!log.empty() && GetEnvironmentVariableW(L"TARNWICK_BROWSER", hostBrowser, 1024))
        << "TARNWICK_BROWSER and TARNWICK_BROWSER_LOG name no recording browser";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostBrowser),
                     static_cast<DWORD>((wcslen(hostBrowser) + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
    DeleteFileW(log.c_str());
    return log;
  }
};

TEST_F(Live, EventsShowWithoutARequest) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_NO_FATAL_FAILURE(ExpectLevelEventShows(188));
  EXPECT_EQ(app_.Text(kName), kGameNameAndTag);

  // The status follows the lobby the tool made, and only that one.
  ASSERT_TRUE(sim_.Control("lobby-event=false\nlevel=189"));
  ASSERT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"189"; }, 15000));
  EXPECT_EQ(app_.Text(kStatus), L"无");
  EXPECT_EQ(ClickForStatus(kQueueButton, L"无"), L"true");
  ASSERT_TRUE(sim_.Control("lobby-event=false"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"false"; }, 15000))
      << Utf8FromWide(app_.Text(kStatus));
  ASSERT_TRUE(sim_.Control("lobby-event=true"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"true"; }, 15000));
  ASSERT_TRUE(sim_.Control("lobby-event=delete"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"无"; }, 15000))
      << Utf8FromWide(app_.Text(kStatus));
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, AnEndedStreamIsOpenedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  int level = 200;
  // A close frame; the connection ending without one; a ping with data, which ends WinHTTP's
  // stream under Wine; a client that restarts on a new port with a new password; and one
  // whose API alone does, its process running on and its lockfile rewritten in place.
  for (const std::string_view ending : {"stream-close=1", "stream-close=drop",
                                        "stream-ping=are you there", "restart", "api-restart"}) {
    SCOPED_TRACE(ending);
    sim_.ClearLog();
    ASSERT_TRUE(sim_.Control(std::string(ending)));
    // A restarted client is read once when it is found, and once more by its stream.
    ASSERT_TRUE(NextStream(ending.ends_with("restart") ? 2 : 1)) << "no new stream";
    ASSERT_NO_FATAL_FAILURE(ExpectLevelEventShows(++level));
  }
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, LargeEventsAndBurstsLeaveTheWindowAnswering) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  // One event of 1 MB, far above one receive's 16 KB.
  ASSERT_TRUE(sim_.Control("event-big=1048576"));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"188"; }, 15000))
      << Utf8FromWide(app_.Text(kLevel));

  ASSERT_TRUE(sim_.Control("event-burst=5000"));
  ULONGLONG slowest = 0;
  const bool shown = WaitFor(
      [&] {
        const std::optional<ULONGLONG> answer = AnswerTime(app_.window());
        slowest = std::max(slowest, answer.value_or(5000));
        return app_.Text(kExperience) == L"5000/2976";
      },
      30000);
  EXPECT_TRUE(shown) << Utf8FromWide(app_.Text(kExperience));
  EXPECT_LT(slowest, 1000u) << "the window did not answer at once";
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, HostileEventsAreIgnored) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  const std::string summoner =
      "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"eventType\":\"Update\","
      "\"uri\":\"/lol-summoner/v1/current-summoner\",\"data\":";
  const std::string events[] = {
      "not json",
      "",
      "\xff\xfe\x00\x01",
      deep,
      "[8,\"x\"," + deep + "]",
      summoner + "{\"summonerLevel\":\"999\",\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}}]",
      summoner + "[999]}]",
      summoner + "{\"summonerLevel\":1e400,\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}}]",
      "[8,\"OnJsonApiEvent\",{\"eventType\":\"Update\",\"uri\":\"/lol-gameflow/v1/"
      "gameflow-phase\",\"data\":\"Lobby\"}]",
      "[8,\"OnJsonApiEvent\",{\"eventType\":\"Update\",\"uri\":\"/lol-lobby/v2/lobby\","
      "\"data\":{\"canStartActivity\":{\"a\":1}}}]",
      summoner +
          "{\"displayName\":\"\xc3\x28\",\"summonerLevel\":999,\"xpSinceLastLevel\":1,"
          "\"xpUntilNextLevel\":2}}]",
  };
  for (const std::string& event : events)
    ASSERT_TRUE(sim_.Control("event-hex=" + Hex(event))) << event.substr(0, 60);
  // Events are handled in order: once a later one shows, every hostile one has been read.
  ASSERT_NO_FATAL_FAILURE(ExpectLevelEventShows(190));
  EXPECT_EQ(app_.Text(kName), kGameNameAndTag);
  EXPECT_EQ(app_.Text(kExperience), L"1254/2976");
  EXPECT_EQ(app_.Text(kStatus), L"无");
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, AClientWithoutAStreamWorksFromItsRequests) {
  expectStream_ = false;
  for (const char* stream : {"off", "401", "404", "200"}) {
    SCOPED_TRACE(stream);
    ASSERT_TRUE(sim_.Control(std::string("reset\nstream=") + stream));
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
    ASSERT_TRUE(sim_.Control("level=300"));
    app_.Click(kInit);
    EXPECT_TRUE(WaitFor([&] { return app_.Text(kLevel) == L"300"; }, 15000))
        << Utf8FromWide(app_.Text(kLevel));
    EXPECT_EQ(ClickForStatus(kQueueButton, L"无"), L"true");
    EXPECT_EQ(sim_.StreamsSubscribed(), 0);
    EXPECT_TRUE(app_.NoMessageWithin(100));
    EXPECT_EQ(app_.Close(), 0u);
    app_ = App();
  }
}

// Refused upgrades make a client's stream wait longer each time; a new client's does not.
TEST_F(Live, ANewClientsStreamOpensWithoutTheLastOnesDelay) {
  expectStream_ = false;
  ASSERT_TRUE(sim_.Control("stream=403"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  // After 1, 2, 4 and 8 s, five refusals: the sixth would wait 16 s.
  ASSERT_TRUE(WaitFor([&] { return sim_.Requests("/").size() >= 5; }, 30000))
      << sim_.Requests("/").size() << " upgrades";
  ASSERT_TRUE(sim_.Control("stream=on\nrestart"));
  EXPECT_TRUE(WaitFor([&] { return sim_.StreamsSubscribed() >= 1; }, 10000))
      << "the new client's stream waited out the old one's delay";
  EXPECT_EQ(app_.Close(), 0u);
}

// A click's lobby is answered while a background read (the queue list, dripping a byte a
// second until its 15 s deadline) is in flight.
TEST_F(Live, AClickDoesNotWaitBehindABackgroundRead) {
  expectStream_ = false;  // the stream's profile read waits behind the list
  ASSERT_TRUE(sim_.Control("queues-drip=1"));
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests("/lol-game-queues/v1/queues").empty(); }, 5000))
      << "the queue list was not read";
  app_.SetText(kStatus, L"无");
  app_.Click(kQueueButton);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) == L"true"; }, 10000))
      << "status: " << Utf8FromWide(app_.Text(kStatus));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, QueueMenuFillsTheQueueBox) {
  const std::wstring browserLog = UseRecordingBrowser();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests("/lol-game-queues/v1/queues").empty(); }, 5000))
      << "the queue list was not read";
  // The available queues by ID: 420, 430, 440, 450, 830, 1700; the fourth is 450.
  ASSERT_TRUE(ChooseFromMenu(kQueueList, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kQueueBox) == L"450"; }, 5000))
      << Utf8FromWide(app_.Text(kQueueBox));
  // The last item opens the published list.
  ASSERT_TRUE(ChooseFromMenu(kQueueList, {VK_UP, VK_RETURN}));
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(browserLog).has_value(); }, 15000))
      << "the browser was not asked";
  EXPECT_NE(ReadWholeFile(browserLog).value_or("").find("/docs/lol/queues.json"),
            std::string::npos);
  EXPECT_EQ(app_.Text(kQueueBox), L"450");
  EXPECT_EQ(sim_.Requests("/lol-game-queues/v1/queues").size(), 1u);
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Live, WithoutAClientTheButtonOpensThePublishedList) {
  const std::wstring browserLog = UseRecordingBrowser();
  ASSERT_TRUE(sim_.Control("gone"));
  ASSERT_NO_FATAL_FAILURE(app_.Start());
  EXPECT_EQ(app_.AnswerMessage().text, kNotRunning);
  app_.Click(kQueueList);
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(browserLog).has_value(); }, 15000))
      << "the browser was not asked";
  EXPECT_TRUE(app_.NoMessageWithin(100));
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
