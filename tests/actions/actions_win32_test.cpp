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
      {"\x80'", "false"},
      {"\x80',da={canStartActivity:31337})//", "false"},
      {"\x80',function(){for(;;){}}())//", "false"},
      {"{\"canStartActivity\":true,\"s\":\"\x80\",\"n\":0.4e0066999999999999}", "false"},
      // The reply is UTF-8: a member whose game name is three Chinese characters (nine
      // bytes, 暮光之) and one of two (蓝色).
      {"{\"members\":[{\"gameName\":\"\xE6\x9A\xAE\xE5\x85\x89\xE4\xB9\x8B\"}],"
       "\"canStartActivity\":true}",
       "true"},
      {"{\"members\":[{\"gameName\":\"\xE8\x93\x9D\xE8\x89\xB2\"}],\"canStartActivity\":false}",
       "false"},
      {"{\"canStartActivity\":\"\xE8\x93\x9D\"}", "\"蓝\""},
  };
  for (const auto& c : cases) {
    FakeClient client;
    client.services.texts[Control::编辑框_queueId] = "430";
    client.Reply(c.reply);
    client.Click(CreateLobbyByQueue);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label) << c.reply;
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.Calls().back(), "Send text [{\"queueId\":430}]");
  }
}

// An error reply is no lobby, whatever member it holds; a lobby the client made shows its
// member as ever.
TEST(CreateLobbyByQueue, ARefusalShowsFalseWhateverItsBodyHolds) {
  struct Case {
    int status;
    const char* label;
  } const cases[] = {
      {200, "true"}, {201, "true"}, {400, "false"}, {404, "false"}, {500, "false"}, {503, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeClient client;
    client.status = c.status;
    client.Reply("{\"canStartActivity\":true,\"httpStatus\":500}");
    client.Click(CreateLobbyByQueue);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label);
    EXPECT_EQ(client.requests.size(), 1u) << "one form only";
  }
}

// The engine costs hundreds of times a long string's length: a reply far longer than any
// lobby is not handed to it.
TEST(CreateLobbyByQueue, AReplyFarBeyondAnyLobbyIsNotParsed) {
  FakeClient client;
  client.Reply("{\"canStartActivity\":true,\"pad\":\"" + std::string(300 * 1024, ' ') + "\"}");
  client.Click(CreateLobbyByQueue);
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_根据ID创建));
}

}  // namespace
}  // namespace tarnwick
