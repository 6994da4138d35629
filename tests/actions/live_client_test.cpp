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
  int closed = 0;
  int fetches = 0;  // of the player, after subscribing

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
    client_.program.fetchPlayerProfile = [](Program&, ClientCredentials) {
      const std::lock_guard lock(streamsInUse->mutex);
      ++streamsInUse->fetches;
      streamsInUse->changed.notify_all();
    };
    client_.Reply(
        "[{\"id\":450,\"name\":\"ARAM\",\"queueAvailability\":\"Available\"},"
        "{\"id\":420,\"name\":\"Ranked\",\"queueAvailability\":\"Available\"}]");
  }

  // The client answers; the stream opens on its port with its password.
  WebSocketListener& Answer(const ClientCredentials& credentials, std::size_t streams) {
    client_.state.SetCredentials(credentials);
    live_.ClientAnswered(credentials);
    EXPECT_TRUE(streams_.WaitForOpened(streams));
    const std::lock_guard lock(streams_.mutex);
    return *streams_.listener;
  }

  FakeClient client_;
  FakeStreams streams_;
  LiveClient live_{client_.program,
                   [this](const WebSocketTarget& target, WebSocketListener& listener) {
                     const std::lock_guard lock(streams_.mutex);
                     streams_.opened.push_back(target);
                     streams_.listener = &listener;
                     streams_.changed.notify_all();
                     return std::make_unique<FakeSocket>(streams_);
                   }};
};

const ClientCredentials kClient{"50123", "pass"};

TEST_F(LiveClientTest, SubscribesAndCoalescesABurst) {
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
  client_.services.RunWindowRoutines();  // the queue list's answer
  EXPECT_EQ(live_.QueueName("420"), "Ranked");
  EXPECT_EQ(client_.requests.size(), 1u);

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
  live_.LobbyMade();
  listener.OnMessage(LobbyEvent("{\"canStartActivity\":false}"));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.utf8Texts[Control::标签_当前ID], "false");
  listener.OnMessage(LobbyEvent("null", "Delete"));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.texts[Control::标签_当前ID], "(start text)");

  // Events that come after the client has gone are dropped.
  client_.state.ForgetCredentials();
  listener.OnMessage(LevelEvent(7));
  client_.services.RunWindowRoutines();
  EXPECT_EQ(client_.services.texts[Control::标签_经验], "5000/2976");
}

TEST_F(LiveClientTest, AStreamThatEndsIsOpenedAgainAndANewClientGetsItsOwn) {
  WebSocketListener& listener = Answer(kClient, 1);
  listener.OnEnded();
  ASSERT_TRUE(streams_.WaitForOpened(2)) << "not opened again";
  EXPECT_EQ(streams_.opened[1].port, 50123);

  Answer({"50999", "other"}, 3);
  EXPECT_EQ(streams_.opened[2].port, 50999);
  const std::lock_guard lock(streams_.mutex);
  EXPECT_EQ(streams_.closed, 2);
}

}  // namespace
}  // namespace tarnwick
