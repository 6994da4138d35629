// The queue action against the real script engine, with the client's reply scripted.
#include <gtest/gtest.h>

#include "actions/actions.h"
#include "actions/fake_client.h"

namespace tarnwick {
namespace {

TEST(CreateLobbyByQueue, ShowsTheMemberAsTheReplyWritesIt) {
  struct Case {
    const char* reply;
    const char* label;
  } const cases[] = {
      {"{\"canStartActivity\":true,\"gameConfig\":{\"queueId\":430}}", "true"},
      {"{\"canStartActivity\":false}", "false"},
      {"{\"canStartActivity\" : null}", "null"},
      {"{\"canStartActivity\":\"yes\"}", "\"yes\""},
      {"{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":400,\"implementationDetails\":{},"
       "\"message\":\"bad\"}",
       "false"},
      {"", "false"},
      // A reply that is script, not JSON, is never run.
      {"(function(){throw 1})()", "false"},
  };
  for (const auto& c : cases) {
    FakeClient client;
    client.services.texts[Control::编辑框_queueId] = "430";
    client.Reply(c.reply);
    CreateLobbyByQueue(client.program);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label) << c.reply;
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.Calls().back(), "Send text [{\"queueId\":430}]");
  }
}

}  // namespace
}  // namespace tarnwick
