#include "actions/player_names.h"

#include <gtest/gtest.h>

#include "client/fakes.h"
#include "web/recording_request_object.h"

namespace tarnwick {
namespace {

std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Each client's read answers by its port: a player, a refusal, or a reply that is no record.
struct Answers {
  std::vector<std::shared_ptr<RecordingRequestObject>> made;
  RequestObjectFactory Factory() {
    return [this] {
      auto object = std::make_shared<RecordingRequestObject>();
      const std::size_t index = made.size();
      const std::pair<int, std::string> answers[] = {
          {200, Utf8(u8R"({"gameName":"玩家","tagLine":"CN1","summonerLevel":7,)"
                     u8R"("xpSinceLastLevel":1,"xpUntilNextLevel":2})")},
          {404, R"({"errorCode":"RPC_ERROR","httpStatus":404})"},
          {200, "<html>"},
      };
      const auto& [status, body] = answers[index % 3];
      object->status = status;
      object->responseBody = TextToBytes(body);
      made.push_back(object);
      return std::shared_ptr<RequestObject>(object);
    };
  }
};

TEST(PlayerNames, EachClientIsAskedOnceOnItsOwnQueueAndOnlyAPlayerIsKept) {
  FakeProgram fake;
  FakeRequests queue;
  Answers answers;
  PlayerNames names(fake.program, queue, answers.Factory());
  const ClientCredentials first{"5000", "a"}, second{"6000", "b"}, third{"7000", "c"};

  names.ReadPlayers({first, second, third});
  names.ReadPlayers({first, second});
  ASSERT_EQ(answers.made.size(), 3u) << "a client was asked twice";
  EXPECT_EQ(fake.state.PlayerOf(first), Utf8(u8"玩家#CN1"));
  EXPECT_EQ(fake.state.PlayerOf(second), "");
  EXPECT_EQ(fake.state.PlayerOf(third), "");
  // Never on the program's queue, where its session would end the followed client's requests.
  EXPECT_TRUE(fake.queue.sessions.empty());
  // The request carries that client's own pair, to its own port.
  EXPECT_NE(std::find(answers.made[1]->calls.begin(), answers.made[1]->calls.end(),
                      "Open GET https://127.0.0.1:6000/lol-summoner/v1/current-summoner false"),
            answers.made[1]->calls.end());
}

}  // namespace
}  // namespace tarnwick
