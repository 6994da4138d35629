#include "actions/actions.h"

#include <gtest/gtest.h>

#include "actions/client_api.h"
#include "actions/fake_client.h"
#include "client/client_watch.h"
#include "web/address.h"
#include "web/headers.h"

namespace tarnwick {
namespace {

const ClientCredentials kCredentials{"50123", "pass@w:rd"};

TEST(ClientApi, AddressesAndHeaderBlocks) {
  EXPECT_EQ(BuildLobbyUrl(kCredentials),
            "https://riot:pass%40w%3Ard@127.0.0.1:50123/lol-lobby/v2/lobby");
  EXPECT_EQ(BuildProfileUrl(kCredentials),
            "https://127.0.0.1:50123/lol-summoner/v1/current-summoner");
  EXPECT_EQ(BuildProfileUrl({}), "https://127.0.0.1:/lol-summoner/v1/current-summoner");
  // base64("riot:pass@w:rd")
  EXPECT_EQ(BuildClientCredentials(kCredentials), "cmlvdDpwYXNzQHc6cmQ=");
  EXPECT_EQ(BuildProfileHeaders(kCredentials), "Authorization: Basic cmlvdDpwYXNzQHc6cmQ=");
  EXPECT_EQ(BuildLobbyHeaders(kCredentials),
            "Host: 127.0.0.1:50123\r\n"
            "Content-Type: application/json\r\n"
            "Connection: Keep-Alive\r\n"
            "Accept-Language: zh-CN,en,*\r\n"
            "User-Agent: Mozilla/5.0\r\n"
            "Authorization: Basic cmlvdDpwYXNzQHc6cmQ=\r\n"
            "Accept-Encoding: gzip, deflate");
  // The template is 192 bytes: "[Host]" and "[Authorization]" give way to the values.
  const Text headers = BuildLobbyHeaders({"", ""});
  EXPECT_EQ(headers.size(), 192u - 6 - 15 + 10 + BuildClientCredentials({}).size());
}

// Whatever the lockfile's password holds, the lobby address names 127.0.0.1 and gives the
// password back whole; the Referer made from it has no user part.
TEST(ClientApi, LobbyAddressAlwaysNames127001) {
  const Text passwords[] = {"x@127.0.0.2/",       "x@127.0.0.2",       "a:b", "p/q?r#s", "%40", "",
                            "\x80@\xFF/\xD6\xD0", "a b\r\nHost: evil", "@@@", "riot:"};
  for (const Text& password : passwords) {
    SCOPED_TRACE(password);
    const Text url = BuildLobbyUrl({"18443", password});
    const std::optional<WebAddress> address = ParseWebAddress(url);
    ASSERT_TRUE(address) << url;
    EXPECT_EQ(address->host, "127.0.0.1");
    EXPECT_EQ(address->port, 18443);
    EXPECT_EQ(address->pathAndQuery, kLobbyPath);
    EXPECT_EQ(address->userName, "riot");
    EXPECT_EQ(address->password, password);
    const Text completed = CompleteRequestHeaders("", url, HttpMethod::kPost);
    EXPECT_NE(FindText(completed, "\r\nReferer: https://127.0.0.1:18443/lol-lobby/v2/lobby\r\n"),
              -1)
        << completed;
  }
}

TEST(PracticeLobbyBody, StartTextsGiveTheTemplateByteForByte) {
  const Text body = BytesToText(BuildPracticeLobbyBody(" 5 ", " 5v5训练营 "));
  const Text expected =
      "{\r\n    \"customGameLobby\":{\r\n        \"configuration\":{\r\n"
      "            \"gameMode\":\"PRACTICETOOL\",\r\n            \"gameMutator\":\"\",\r\n"
      "            \"gameServerRegion\":\"\",\r\n            \"mapId\":11,\r\n"
      "            \"mutators\":{\r\n                \"id\":1\r\n            },\r\n"
      "            \"spectatorPolicy\":\"AllAllowed\",\r\n            \"teamSize\":5\r\n"
      "        },\r\n        \"lobbyName\":\"5v5\xE8\xAE\xAD\xE7\xBB\x83\xE8\x90\xA5\",\r\n"
      "        \"lobbyPassword\":null\r\n    },\r\n    \"isCustom\":true\r\n}";
  EXPECT_EQ(body, expected);  // in UTF-8, as it is sent
  // 441 bytes with both placeholders in place (the name is 9 bytes in code page 936).
  EXPECT_EQ(expected.size() - 1 - 12 + 10 + 11, 441u);
}

// The name is converted to UTF-8, the body's encoding, and escaped there.
TEST(PracticeLobbyBody, NameIsEscapedAsJsonStringContent) {
  struct Case {
    const char* name;
    const char* typed;
    const char* inBody;
  } const cases[] = {
      {"plain with inner space", "my lobby", "my lobby"},
      {"quote", "a\"b", "a\\\"b"},
      {"backslash", "a\\b", "a\\\\b"},
      {"quote then member", "x\",\"isCustom\":false,\"y", "x\\\",\\\"isCustom\\\":false,\\\"y"},
      {"control characters", "a\tb\x01", "a\\u0009b\\u0001"},
      // 0x95 0x5C is one character (U+661E) whose second byte is the backslash.
      {"double-byte with 0x5C", "\x95\x5C\x22", "\xE6\x98\x9E\\\""},
      // 0x80 is the euro sign on its own; the quote after it is escaped.
      {"euro sign then quote", "\x80\"", "\xE2\x82\xAC\\\""},
      {"euro sign then backslash", "\x80\\", "\xE2\x82\xAC\\\\"},
  };
  for (const auto& c : cases) {
    const Text body = BytesToText(BuildPracticeLobbyBody("5", c.typed));
    EXPECT_NE(body.find(ConcatText("\"lobbyName\":\"", c.inBody, "\",\r\n")), Text::npos)
        << c.name << ": " << body;
  }
  EXPECT_NE(BytesToText(BuildPracticeLobbyBody("", "x")).find("\"teamSize\":\r\n"), Text::npos);
}

TEST(CreatePracticeLobby, SendsTheBodyAndReadsTheMarker) {
  struct Case {
    const char* reply;
    const char* label;
  } const cases[] = {
      {"{\"canStartActivity\":true,\"gameConfig\":{}}", "true"},
      {"{\"canStartActivity\":false}", "false"},
      {"{\"canStartActivity\": true}", "false"},  // the marker is literal
      {"", "false"},
  };
  for (const auto& c : cases) {
    FakeClient client;
    client.services.texts[Control::编辑框_几] = "5";
    client.services.texts[Control::编辑框_名称] = "5v5训练营";
    client.Reply(c.reply);
    client.Click(CreatePracticeLobby);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label) << c.reply;
    ASSERT_EQ(client.requests.size(), 1u);
    const TextArray& calls = client.Calls();
    EXPECT_NE(
        std::find(calls.begin(), calls.end(),
                  "Open POST https://riot:pass%40word@127.0.0.1:50123/lol-lobby/v2/lobby false"),
        calls.end());
    EXPECT_EQ(calls.back(), ConcatText("Send bytes [",
                                       BytesToText(BuildPracticeLobbyBody("5", "5v5训练营")), "]"));
    EXPECT_EQ(FakeProgram::fetched.size(), 1u) << "one profile fetch per loading";
  }
}

TEST(CreatePracticeLobby, WithoutClientSendsNothingAndKeepsTheLabel) {
  FakeClient client;
  client.processes.processes.clear();
  client.services.texts[Control::标签_当前ID] = "无";
  client.Click(CreatePracticeLobby);
  EXPECT_TRUE(client.requests.empty());
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");
  EXPECT_EQ(client.services.messages,
            (std::vector<ShownMessage>{{"游戏未运行", MessageIcon::kNone}}));
}

TEST(CreatePracticeLobby, OneLobbyPerClickWhileTheRequestIsOut) {
  FakeClient client;
  client.queue.hold = true;
  client.Reply("{\"canStartActivity\":true}");
  client.services.texts[Control::标签_当前ID] = "无";
  client.Click(CreatePracticeLobby);
  EXPECT_FALSE(client.services.IsControlEnabled(Control::按钮_5V5));
  client.Click(CreatePracticeLobby);
  EXPECT_EQ(client.queue.held.size(), 1u) << "a second click while the first is out";
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");

  client.queue.RunHeld();
  client.services.RunWindowRoutines();
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "true");
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
  client.Click(CreatePracticeLobby);
  EXPECT_EQ(client.queue.held.size(), 1u) << "the button works again";
  EXPECT_EQ(client.queue.sessions.back(), "50123:pass@word");
}

// The worker may take a task the moment it is posted: a fetch posted first would hold up the
// lobby the user waits for.
TEST(LobbyClicks, PostTheLobbyBeforeTheProfileFetch) {
  for (void (*handler)(Program&) : {CreatePracticeLobby, CreateLobbyByQueue}) {
    FakeClient client;
    client.program.fetchPlayerProfile = FetchPlayerProfile;
    client.queue.hold = true;
    client.Click(handler);
    EXPECT_EQ(client.queue.postedAhead, (std::vector<bool>{true, false}));
  }
}

TEST(ReadPlayerProfile, Table) {
  struct Case {
    const char* name;
    const char* reply;
    PlayerProfile expected;
  } const cases[] = {
      {"display name",
       "{\"displayName\":\"Alpha\",\"gameName\":\"G\",\"summonerLevel\":30,\"tagLine\":\"T\","
       "\"xpSinceLastLevel\":120,\"xpUntilNextLevel\":480}",
       {"Alpha", "30", "120/480"}},
      {"empty display name: game name and tag",
       "{\"displayName\":\"\",\"gameName\":\"蓝色\",\"summonerLevel\":7,\"tagLine\":\"12345\","
       "\"xpSinceLastLevel\":0,\"xpUntilNextLevel\":144}",
       {"蓝色#12345", "7", "0/144"}},
      {"game name without tag",
       "{\"displayName\":\"\",\"gameName\":\"G\",\"tagLine\":\"\"}",
       {"G", "", "/"}},
      {"neither", "{\"displayName\":\"\",\"gameName\":\"\",\"tagLine\":\"T\"}", {"", "", "/"}},
      {"spaces after colons", "{\"displayName\": \"A\", \"summonerLevel\": 3}", {"", "", "/"}},
      {"escaped quote cuts the name", "{\"displayName\":\"a\\\"b\"}", {"a\\", "", "/"}},
      {"level as last member", "{\"summonerLevel\":30}", {"", "", "/"}},
      {"error object",
       "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404,\"implementationDetails\":{},"
       "\"message\":\"You are not logged in.\"}",
       {"", "", "/"}},
  };
  for (const auto& c : cases) {
    const PlayerProfile got = ReadPlayerProfile(c.reply);
    EXPECT_EQ(got.name, c.expected.name) << c.name;
    EXPECT_EQ(got.level, c.expected.level) << c.name;
    EXPECT_EQ(got.experience, c.expected.experience) << c.name;
  }
}

// As the window starts a fetch: the pair becomes the one in use, the worker answers, and the
// window's thread shows the answer.
void Fetch(FakeClient& client) {
  client.state.SetCredentials(kCredentials);
  FetchPlayerProfile(client.program, kCredentials);
  client.services.RunWindowRoutines();
}

TEST(FetchPlayerProfile, ConvertsTheReplyAndWritesTheLabels) {
  FakeClient client;
  // UTF-8 on the wire: 蓝色 is E8 93 9D E8 89 B2.
  client.Reply(
      "{\"displayName\":\"\",\"gameName\":\"\xE8\x93\x9D\xE8\x89\xB2\",\"summonerLevel\":42,"
      "\"tagLine\":\"CN1\",\"xpSinceLastLevel\":5,\"xpUntilNextLevel\":1200}");
  Fetch(client);
  EXPECT_EQ(client.services.texts[Control::标签_名], "蓝色#CN1");
  EXPECT_EQ(client.services.texts[Control::标签_等级], "42");
  EXPECT_EQ(client.services.texts[Control::标签_经验], "5/1200");
  const TextArray& calls = client.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "Open GET https://127.0.0.1:50123/lol-summoner/v1/current-summoner false"),
            calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "SetRequestHeader [Authorization] [Basic cmlvdDpwYXNzQHc6cmQ=]"),
            calls.end());
}

TEST(FetchPlayerProfile, AReplyWithoutAPlayerPutsTheStartTextsBack) {
  struct Case {
    const char* name;
    int status;
    const char* reply;
  } const cases[] = {
      {"wrong password", 401,
       "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":401,\"message\":\"Invalid\"}"},
      {"not signed in", 404,
       "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404,\"implementationDetails\":{},"
       "\"message\":\"You are not logged in.\"}"},
      {"error object with success status", 200, "{\"errorCode\":\"RPC_ERROR\"}"},
      {"empty reply", 200, ""},
      {"no reply at all", 0, ""},
  };
  for (const Case& c : cases) {
    FakeClient client;
    for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
      client.services.texts[label] = "shown";
    client.status = c.status;
    client.Reply(c.reply);
    Fetch(client);
    EXPECT_EQ(client.services.texts[Control::标签_名], "未知") << c.name;
    EXPECT_EQ(client.services.texts[Control::标签_等级], "0000") << c.name;
    EXPECT_EQ(client.services.texts[Control::标签_经验], "00/00") << c.name;
  }
}

// The client ends, or ends and starts again with a new pair, while its profile is being
// fetched: the late answer must not bring the old player back.
TEST(FetchPlayerProfile, AnAnswerForAClientThatHasEndedIsDropped) {
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "restarted before the answer" : "ended before the answer");
    FakeClient client;
    client.program.fetchPlayerProfile = FetchPlayerProfile;
    client.Reply(
        "{\"displayName\":\"Old\",\"summonerLevel\":30,\"xpSinceLastLevel\":1,"
        "\"xpUntilNextLevel\":2}");
    ClientWatch watch(client.program);
    client.queue.hold = true;
    watch.Tick();
    ASSERT_EQ(client.queue.held.size(), 1u);

    client.processes.End(7);
    client.services.RunWindowRoutines();
    if (restarted) {
      client.processes.processes = {{9, "LeagueClient.exe", kClientPath}};
      client.files.files[kLockfilePath] = "LeagueClient:9:50999:new:https";
      watch.Tick();
      ASSERT_EQ(client.queue.held.size(), 2u);
    }
    // Only the old fetch answers.
    const RequestQueue::Task old = std::move(client.queue.held.front());
    client.queue.held.pop_front();
    old(client.queue.createObject().get());
    client.services.RunWindowRoutines();
    EXPECT_EQ(client.services.texts[Control::标签_名], "未知");
    EXPECT_EQ(client.services.texts[Control::标签_等级], "0000");

    // The running client's own answer is shown.
    client.queue.RunHeld();
    client.services.RunWindowRoutines();
    EXPECT_EQ(client.services.texts[Control::标签_名], restarted ? "Old" : "未知");
  }
}

TEST(QueueLobby, BodyAndReferenceAddress) {
  EXPECT_EQ(BuildQueueLobbyBody("430"), "{\"queueId\":430}");
  EXPECT_EQ(BuildQueueLobbyBody(" 4a "), "{\"queueId\": 4a }");
  FakeClient client;
  OpenQueueReference(client.program);
  ASSERT_EQ(client.services.openedDocuments.size(), 1u);
  EXPECT_EQ(client.services.openedDocuments[0],
            "https://static.developer.riotgames.com/docs/lol/queues.json");
  EXPECT_TRUE(FakeProgram::fetched.empty());
  EXPECT_TRUE(client.requests.empty());
}

TEST(CreateLobbyByQueue, SendsTheTypedIdAndShowsFalseWithoutAnAnswer) {
  FakeClient client;
  client.services.texts[Control::编辑框_queueId] = "430";
  client.Reply("not json");
  client.Click(CreateLobbyByQueue);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.Calls().back(), "Send text [{\"queueId\":430}]");
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
}

}  // namespace
}  // namespace tarnwick
