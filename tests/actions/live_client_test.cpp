#include "actions/live_client.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "actions/fake_client.h"

namespace tarnwick {
namespace {

// Streams the tool opened, each a socket whose listener the test calls as WinHTTP would.
struct FakeStreams {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WebSocketTarget> opened;
  std::vector<std::string> sent;
  WebSocketListener* listener = nullptr;
  bool refuse = false;  // the upgrade fails
  int closed = 0;
  int fetches = 0;                                 // of the player, after subscribing
  std::vector<std::function<void()>> fetchesDone;  // each fetch's `done`, not yet run

  template <typename Done>
  bool WaitFor(Done done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
  }
  bool WaitForOpened(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return opened.size() >= count; });
  }
};

class FakeSocket final : public WebSocket {
 public:
  explicit FakeSocket(FakeStreams& streams) : streams_(streams) {}
  ~FakeSocket() override {
    const std::lock_guard lock(streams_.mutex);
    ++streams_.closed;
    streams_.changed.notify_all();
  }
  bool Send(std::string_view utf8) override {
    const std::lock_guard lock(streams_.mutex);
    streams_.sent.emplace_back(utf8);
    return true;
  }

 private:
  FakeStreams& streams_;
};

FakeStreams* streamsInUse = nullptr;

std::string LevelEvent(int since) {
  return "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"data\":{\"displayName\":"
         "\"Ann\",\"summonerLevel\":188,\"xpSinceLastLevel\":" +
         std::to_string(since) +
         ",\"xpUntilNextLevel\":2976},\"eventType\":\"Update\",\"uri\":\"/lol-summoner/v1/"
         "current-summoner\"}]";
}

std::string LobbyEvent(std::string_view data, std::string_view type = "Update") {
  return "[8,\"OnJsonApiEvent_lol-lobby_v2_lobby\",{\"data\":" + std::string(data) +
         ",\"eventType\":\"" + std::string(type) + "\",\"uri\":\"/lol-lobby/v2/lobby\"}]";
}

class LiveClientTest : public testing::Test {
 protected:
  LiveClientTest() {
    streamsInUse = &streams_;
    // The reads the stream asks for after each subscription; the one that begins a session is
    // not the stream's.
    client_.readHook = [this](Sessions&, SessionRef, std::function<void()> done) {
      if (beginning_) return;
      const std::lock_guard lock(streamsInUse->mutex);
      ++streamsInUse->fetches;
      streamsInUse->fetchesDone.push_back(std::move(done));
      streamsInUse->changed.notify_all();
    };
    client_.Reply(
        "[{\"id\":450,\"name\":\"ARAM\",\"queueAvailability\":\"Available\"},"
        "{\"id\":420,\"name\":\"Ranked\",\"queueAvailability\":\"Available\"}]");
  }

  void Start(const StreamTimings& timings = {}) {
    live_.emplace(
        client_.sessions,
        [this](const WebSocketTarget& target,
               WebSocketListener& listener) -> std::unique_ptr<WebSocket> {
          const std::lock_guard lock(streams_.mutex);
          streams_.opened.push_back(target);
          streams_.listener = &listener;
          streams_.changed.notify_all();
          if (streams_.refuse) return nullptr;
          return std::make_unique<FakeSocket>(streams_);
        },
        timings);
    client_.sessions.FollowEventsWith(&*live_);
  }
  // A session for `credentials` begins, as the follower begins one.
  void Begin(const ClientCredentials& credentials) {
    FoundClient found;
    found.credentials = credentials;
    beginning_ = true;
    client_.sessions.BeginSession(found);
    beginning_ = false;
  }
  // ID参照表's click: true unless it opened the published list.
  bool Pick() {
    const std::size_t opened = client_.services.openedDocuments.size();
    OpenQueueReference(client_.program, client_.sessions);
    return client_.services.openedDocuments.size() == opened;
  }

  // The client answers; the stream opens on its port with its password (its `streams`-th
  // attempt to open one).
  WebSocketListener& Answer(const ClientCredentials& credentials, std::size_t streams) {
    Begin(credentials);
    client_.sessions.Answered(*client_.sessions.current());
    EXPECT_TRUE(streams_.WaitForOpened(streams)) << "no stream opened";
    const std::lock_guard lock(streams_.mutex);
    return *streams_.listener;
  }
  // Ends the stream the tool opened last, once it is open: WinHTTP reports the end of an open
  // socket only.
  void EndStream(int closedSoFar) {
    ASSERT_TRUE(streams_.WaitForOpened(static_cast<std::size_t>(closedSoFar)));
    WebSocketListener* listener = nullptr;
    {
      const std::lock_guard lock(streams_.mutex);
      listener = streams_.listener;
    }
    listener->OnEnded();
    ASSERT_TRUE(streams_.WaitFor([&] { return streams_.closed >= closedSoFar; }));
  }
  void SetRefuse(bool refuse) {
    const std::lock_guard lock(streams_.mutex);
    streams_.refuse = refuse;
  }
  int Fetches() {
    const std::lock_guard lock(streams_.mutex);
    return streams_.fetches;
  }

  FakeClient client_{false};
  FakeStreams streams_;
  bool beginning_ = false;
  std::optional<LiveClient> live_;  // last: its thread ends before the rest goes
};

const ClientCredentials kClient{"50123", "pass"};

TEST_F(LiveClientTest, SubscribesAndCoalescesABurst) {
  Start();
  WebSocketListener& listener = Answer(kClient, 1);
  EXPECT_EQ(streams_.opened[0].port, 50123);
  EXPECT_EQ(streams_.opened[0].authorization, "Basic cmlvdDpwYXNz");
  EXPECT_TRUE(streams_.WaitFor([&] { return streams_.fetches == 1; }));
  {
    const std::lock_guard lock(streams_.mutex);
    EXPECT_EQ(streams_.sent,
              (std::vector<std::string>{"[5,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\"]",
                                        "[5,\"OnJsonApiEvent_lol-lobby_v2_lobby\"]"}));
  }
  client_.services.RunWindowRoutines();  // the queue list's and the bot list's answers
  EXPECT_EQ(QueueNameOf(client_.sessions, "420"), "Ranked");
  EXPECT_EQ(client_.requests.size(), 2u) << "each list is read once per client";

  for (int i = 1; i <= 5000; ++i) listener.OnMessage(LevelEvent(i));
  listener.OnMessage("not an event");
  ASSERT_EQ(client_.services.windowRoutines.size(), 1u) << "one update for the burst";
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.utf8Texts[Control::标签_名], "Ann");
  EXPECT_EQ(client_.services.texts[Control::标签_等级], "188");
  EXPECT_EQ(client_.services.texts[Control::标签_经验], "5000/2976");

  // The lobby's status is followed only for a lobby the tool made, until it goes.
  listener.OnMessage(LobbyEvent("{\"canStartActivity\":true}"));
  client_.services.RunWindowRoutines();
  EXPECT_FALSE(client_.services.utf8Texts.contains(Control::标签_当前ID));
  client_.sessions.current()->lobbyMade = true;
  listener.OnMessage(LobbyEvent("{\"canStartActivity\":false}"));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.utf8Texts[Control::标签_当前ID], "false");
  listener.OnMessage(LobbyEvent("null", "Delete"));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.texts[Control::标签_当前ID], "无");

  // Events that come after the client has gone are dropped: its labels keep their start texts.
  client_.sessions.EndSession();
  listener.OnMessage(LevelEvent(7));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.texts[Control::标签_经验], "00/00");
}

TEST_F(LiveClientTest, AStreamThatEndsIsOpenedAgainAndANewClientGetsItsOwn) {
  Start();
  WebSocketListener& listener = Answer(kClient, 1);
  listener.OnEnded();
  ASSERT_TRUE(streams_.WaitForOpened(2)) << "not opened again";
  EXPECT_EQ(streams_.opened[1].port, 50123);

  Answer({"50999", "other"}, 3);
  EXPECT_EQ(streams_.opened[2].port, 50999);
  const std::lock_guard lock(streams_.mutex);
  EXPECT_EQ(streams_.closed, 2);
}

// A new client (another port or password) starts without the wait its predecessor's failures
// built up, whether they were refused upgrades or streams that ended young.
TEST_F(LiveClientTest, ANewClientStartsWithoutTheLastOnesDelay) {
  Start({.reopen = std::chrono::hours(1),
         .maxRetry = std::chrono::hours(1),
         .young = std::chrono::hours(1)});
  SetRefuse(true);
  Answer(kClient, 1);
  SetRefuse(false);
  Answer({"50999", "other"}, 2);
  EndStream(1);
  Answer({"51000", "third"}, 3);
  const std::lock_guard lock(streams_.mutex);
  EXPECT_EQ(streams_.opened[2].port, 51000);
}

TEST(ReconnectDelay, FailuresAndYoungStreamsDoubleTheWaitALivedStreamResetsIt) {
  using std::chrono::milliseconds;
  enum class Step { kFailed, kEnded, kReset };
  struct DelayCase {
    const char* what;
    Step step;
    milliseconds lived;
    milliseconds wait;  // the wait the step gives; unused after kReset
  };
  const DelayCase steps[] = {
      {"refused", Step::kFailed, {}, milliseconds(1000)},
      {"refused again", Step::kFailed, {}, milliseconds(2000)},
      {"ended at once", Step::kEnded, milliseconds(0), milliseconds(4000)},
      {"ended just young", Step::kEnded, milliseconds(9999), milliseconds(8000)},
      {"at the bound", Step::kFailed, {}, milliseconds(8000)},
      {"a stream that lived", Step::kEnded, milliseconds(10000), milliseconds(1000)},
      {"refused after it", Step::kFailed, {}, milliseconds(1000)},
      {"refused again", Step::kFailed, {}, milliseconds(2000)},
      {"a new client", Step::kReset, {}, {}},
      {"its first refusal", Step::kFailed, {}, milliseconds(1000)},
  };
  ReconnectDelay delay(
      {.reopen = milliseconds(1000), .maxRetry = milliseconds(8000), .young = milliseconds(10000)});
  for (const DelayCase& c : steps) {
    switch (c.step) {
      case Step::kFailed:
        EXPECT_EQ(delay.Failed(), c.wait) << c.what;
        break;
      case Step::kEnded:
        EXPECT_EQ(delay.Ended(c.lived), c.wait) << c.what;
        break;
      case Step::kReset:
        delay.Reset();
        break;
    }
  }
}

// A stream reopened while the client does not answer the profile read queues no second read
// behind it; once it is answered, one more read catches what changed meanwhile.
TEST_F(LiveClientTest, OneProfileReadAtATime) {
  Start({.reopen = std::chrono::milliseconds(1),
         .maxRetry = std::chrono::hours(1),
         .young = std::chrono::milliseconds(0)});
  client_.queue.hold = true;  // the queue list is of no interest here
  Answer(kClient, 1);
  // A stream's read is asked for before that stream can close; after the third, the upgrades
  // fail, so that no later stream asks while the reads are answered.
  for (int closed = 1; closed <= 3; ++closed) {
    ASSERT_TRUE(streams_.WaitForOpened(static_cast<std::size_t>(closed)));
    if (closed == 3) SetRefuse(true);
    ASSERT_NO_FATAL_FAILURE(EndStream(closed));
  }
  EXPECT_EQ(Fetches(), 1);

  std::function<void()> done;
  {
    const std::lock_guard lock(streams_.mutex);
    done = std::move(streams_.fetchesDone.at(0));
  }
  done();
  ASSERT_TRUE(streams_.WaitFor([&] { return streams_.fetches >= 2; }));
  {
    const std::lock_guard lock(streams_.mutex);
    done = std::move(streams_.fetchesDone.at(1));
  }
  done();
  EXPECT_EQ(Fetches(), 2);
  SetRefuse(false);
  EXPECT_TRUE(streams_.WaitFor([&] { return streams_.fetches >= 3; }));
}

// Every item of the ID参照表 menu as the user reads it, the tool's own last one included,
// before the client's list has come and after.
TEST_F(LiveClientTest, TheMenuReadsAsTheUserSeesIt) {
  Start();
  FakeWindowServices& window = client_.services;
  EXPECT_FALSE(Pick()) << "no client: the web page";
  EXPECT_TRUE(window.menus.empty());

  Begin(kClient);
  client_.queue.hold = true;
  EXPECT_TRUE(Pick()) << "a click before the list came opened the web page";
  ASSERT_EQ(window.menus.size(), 1u);
  EXPECT_EQ(window.menus[0], (std::vector<std::string>{Utf8(u8"正在读取游戏的队列列表…"),
                                                       Utf8(u8"在浏览器中打开完整的ID参照表")}));
  EXPECT_EQ(client_.queue.held.size(), 1u) << "the list was not asked for";
  window.menuChoice = 1;
  EXPECT_FALSE(Pick()) << "the published list was chosen";
  EXPECT_EQ(client_.queue.held.size(), 1u) << "the list was asked for twice";

  client_.queue.RunHeld();
  window.RunWindowRoutines();
  window.menuChoice = 0;
  EXPECT_TRUE(Pick());
  EXPECT_EQ(window.menus.back(),
            (std::vector<std::string>{"420  Ranked", "450  ARAM",
                                      Utf8(u8"在浏览器中打开完整的ID参照表")}));
  EXPECT_TRUE(window.menusApart.back()) << "the web page's item among the client's queues";
  EXPECT_EQ(window.texts[Control::编辑框_queueId], "420");
  window.menuChoice = 2;
  EXPECT_FALSE(Pick());
}

// The mark of a lobby the tool made belongs to its client: a client started since shows none
// of its own lobbies' states.
TEST_F(LiveClientTest, TheLobbyMarkGoesWithItsClient) {
  Start();
  WebSocketListener& listener = Answer(kClient, 1);
  client_.sessions.current()->lobbyMade = true;
  listener.OnMessage(LobbyEvent("{\"canStartActivity\":true}"));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.utf8Texts[Control::标签_当前ID], "true");

  client_.services.utf8Texts.erase(Control::标签_当前ID);
  Answer({"50999", "other"}, 2).OnMessage(LobbyEvent("{\"canStartActivity\":false}"));
  client_.services.RunWindowRoutines();
  EXPECT_FALSE(client_.services.utf8Texts.contains(Control::标签_当前ID));
}

}  // namespace
}  // namespace tarnwick
