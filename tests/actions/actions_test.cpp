#include "actions/actions.h"

#include <gtest/gtest.h>

#include "actions/client_api.h"
#include "actions/fake_client.h"
#include "actions/typed_number.h"
#include "client/client_watch.h"
#include "json/json_reader.h"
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

TEST(PracticeLobbyBody, StartTextsGiveTheTemplatesMembersInOrder) {
  EXPECT_EQ(BytesToText(BuildPracticeLobbyBody(5, Utf8(u8" 5v5训练营 "))),
            Utf8(u8"{\"customGameLobby\":{\"configuration\":{\"gameMode\":\"PRACTICETOOL\","
                 u8"\"gameMutator\":\"\",\"gameServerRegion\":\"\",\"mapId\":11,"
                 u8"\"mutators\":{\"id\":1},\"spectatorPolicy\":\"AllAllowed\",\"teamSize\":5},"
                 u8"\"lobbyName\":\"5v5训练营\",\"lobbyPassword\":null},\"isCustom\":true}"));
  // The form newer clients take: their custom queue named at the top and as the mutator, with
  // the other members of the body a client of September 2026 accepted, in its order.
  EXPECT_EQ(BytesToText(BuildPracticeLobbyBody(2, " x ", CustomQueue{3140, "PRACTICETOOL", 11})),
            "{\"customGameLobby\":{\"configuration\":{\"gameMode\":\"PRACTICETOOL\","
            "\"gameMutator\":\"\",\"gameServerRegion\":\"\",\"mapId\":11,"
            "\"mutators\":{\"id\":3140},\"spectatorPolicy\":\"AllAllowed\","
            "\"spectatorDelayEnabled\":true,\"teamSize\":2,\"hidePublicly\":false,"
            "\"aramMapMutator\":\"NONE\"},\"lobbyName\":\"x\",\"hidePublicly\":false,"
            "\"lobbyPassword\":null},\"queueId\":3140}");
  EXPECT_EQ(BuildQueueLobbyBody(430), "{\"queueId\":430}");
}

// Whatever the name holds, the body is one JSON object whose name is the typed one, trimmed.
TEST(PracticeLobbyBody, NameArrivesWholeWhateverItHolds) {
  struct Case {
    std::string typed, read;
  } const cases[] = {
      {"my lobby", "my lobby"},
      {"a\"b\\c", "a\"b\\c"},
      {"x\",\"isCustom\":false,\"y", "x\",\"isCustom\":false,\"y"},
      {"a\tb\x01", "a\tb\x01"},
      {Utf8(u8"  Björn 한국어 방 😀 ไทย 𠀀 "), Utf8(u8"Björn 한국어 방 😀 ไทย 𠀀")},
      // A box never gives invalid UTF-8, but the body stays JSON if one did.
      {"a\xFF"
       "b",
       Utf8(u8"a\uFFFDb")},
  };
  // The newer body is written member by member, not by the library as a whole.
  for (const std::optional<CustomQueue>& queue :
       {std::optional<CustomQueue>(), std::optional(kKnownPracticeQueue)}) {
    for (const Case& c : cases) {
      const Text body = BytesToText(BuildPracticeLobbyBody(3, c.typed, queue));
      const std::optional<Json> lobby = ReadJson(body);
      ASSERT_TRUE(lobby) << body;
      EXPECT_EQ(lobby->size(), 2u);
      if (queue) {
        EXPECT_EQ((*lobby)["queueId"], 3140);
      } else {
        EXPECT_EQ((*lobby)["isCustom"], true);
      }
      EXPECT_EQ((*lobby)["customGameLobby"]["lobbyName"], c.read) << body;
      EXPECT_EQ((*lobby)["customGameLobby"]["configuration"]["teamSize"], 3);
    }
  }
}

TEST(CreatePracticeLobby, SendsTheBodyAndReadsCanStartActivity) {
  struct Case {
    const char* reply;
    const char* label;
  } const cases[] = {
      {"{\"canStartActivity\":true,\"gameConfig\":{}}", "true"},
      {"{\"canStartActivity\":false}", "false"},
      {"{\n  \"gameConfig\": {\"canStartActivity\": false},\n  \"canStartActivity\" : true\n}",
       "true"},
      {"{\"canStartActivity\":\"true\"}", "false"},
      {"{\"gameConfig\":{\"canStartActivity\":true}}", "false"},
      {"[{\"canStartActivity\":true}]", "false"},
      {"{\"canStartActivity\":true", "false"},
      {"", "false"},
  };
  for (const auto& c : cases) {
    FakeClient client;
    client.Reply(c.reply);
    client.Click(CreatePracticeLobby);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label) << c.reply;
    ASSERT_EQ(client.requests.size(), 1u);
    const TextArray& calls = client.Calls();
    EXPECT_NE(
        std::find(calls.begin(), calls.end(),
                  "Open POST https://riot:pass%40word@127.0.0.1:50123/lol-lobby/v2/lobby false"),
        calls.end());
    EXPECT_EQ(client.SentBodies(),
              TextArray{BytesToText(BuildPracticeLobbyBody(5, Utf8(u8"5v5训练营")))});
    EXPECT_EQ(FakeProgram::fetched.size(), 1u) << "one profile fetch per loading";
  }
}

// The client's list decides which body goes first; a refusal brings the other form once, and
// only a refusal: a request that failed on the way may have made a lobby.
TEST(CreatePracticeLobby, TriesTheOtherFormOnceWhenRefused) {
  const Text older = BytesToText(BuildPracticeLobbyBody(5, Utf8(u8"5v5训练营")));
  const CustomQueue listed{3150, "PRACTICETOOL", 12};
  const Text newerListed = BytesToText(BuildPracticeLobbyBody(5, Utf8(u8"5v5训练营"), listed));
  const Text newerKnown =
      BytesToText(BuildPracticeLobbyBody(5, Utf8(u8"5v5训练营"), kKnownPracticeQueue));
  const std::string refused =
      "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":500,\"implementationDetails\":{},"
      "\"message\":\"INVALID_LOBBY\"}";
  const std::string lobby = "{\"canStartActivity\":true}";
  struct Case {
    const char* name;
    std::optional<CustomQueue> practice;
    std::deque<std::pair<int, std::string>> answers;
    TextArray sent;
    const char* label;
    bool made;
  } const cases[] = {
      {"list not read, today's client",
       std::nullopt,
       {{500, refused}, {200, lobby}},
       {older, newerKnown},
       "true",
       true},
      {"list not read, older client", std::nullopt, {{200, lobby}}, {older}, "true", true},
      {"list names the queue", listed, {{200, lobby}}, {newerListed}, "true", true},
      {"list names it, the client refuses it",
       listed,
       {{400, refused}, {200, lobby}},
       {newerListed, older},
       "true",
       true},
      {"both refused: the last answer shows",
       std::nullopt,
       {{500, refused}, {500, refused}},
       {older, newerKnown},
       "false",
       false},
      {"failed on the way: not sent again", std::nullopt, {{0, ""}}, {older}, "false", false},
      {"made but cannot start",
       std::nullopt,
       {{200, "{\"canStartActivity\":false}"}},
       {older},
       "false",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClient client;
    ClientSession& session = *client.sessions.current();
    session.queuesAsked = true;
    if (c.practice)
      session.queues = {{.id = c.practice->id,
                         .name = "Practice Tool",
                         .gameMode = c.practice->gameMode,
                         .mapId = c.practice->mapId,
                         .isCustom = true}};
    for (const auto& [status, body] : c.answers)
      client.answers.emplace_back(status, TextToBytes(body));
    client.Reply("{\"canStartActivity\":true}");  // more sends than answers would show "true"
    client.Click(CreatePracticeLobby);
    EXPECT_EQ(client.SentBodies(), c.sent);
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label);
    EXPECT_EQ(session.lobbyMade, c.made);
    EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
  }
}

// A refused request made no lobby, whatever its body says: the client's error replies are not
// lobbies, and one that held canStartActivity true once showed "true" with nothing made.
TEST(CreatePracticeLobby, ARefusalShowsFalseWhateverItsBodyHolds) {
  const std::string canStart = "{\"canStartActivity\":true,\"httpStatus\":500}";
  for (const int status : {400, 403, 404, 500, 503}) {
    SCOPED_TRACE(status);
    FakeClient client;
    client.status = status;
    client.Reply(canStart);
    client.services.texts[Control::标签_当前ID] = "无";
    client.Click(CreatePracticeLobby);
    EXPECT_EQ(client.SentBodies().size(), 2u) << "the other form is tried first";
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
    EXPECT_FALSE(client.sessions.current()->lobbyMade);
  }
}

TEST(CreatePracticeLobby, WithoutClientSendsNothingAndKeepsTheLabel) {
  FakeClient client;
  client.processes.End(7);
  client.services.RunWindowRoutines();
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
  EXPECT_TRUE(FakeProgram::fetched.empty());
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");

  client.queue.RunHeld();
  client.services.RunWindowRoutines();
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "true");
  EXPECT_EQ(FakeProgram::fetched.size(), 1u);
  EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
  client.Click(CreatePracticeLobby);
  EXPECT_EQ(client.queue.held.size(), 1u) << "the button works again";
  EXPECT_EQ(client.queue.sessions.back(), client.sessions.current()->lane());
}

// The worker runs the profile fetch on another thread than the lobby: posted with the lobby,
// it would slow the request the user waits for. It follows the answer, and only while the
// client that answered is still the one followed.
TEST(LobbyClicks, TheProfileFetchFollowsTheLobbysAnswer) {
  for (void (*handler)(Program&, Sessions&) : {CreatePracticeLobby, CreateLobbyByQueue}) {
    for (const bool restarted : {false, true}) {
      FakeClient client;
      client.realReads = true;
      client.queue.hold = true;
      client.Click(handler);
      EXPECT_EQ(client.queue.postedAhead, (std::vector<bool>{true}));
      client.queue.RunHeld();
      if (restarted) client.watch.OnClientExited(7);
      client.services.RunWindowRoutines();
      const std::vector<bool> posted =
          restarted ? std::vector<bool>{true} : std::vector<bool>{true, false};
      EXPECT_EQ(client.queue.postedAhead, posted);
    }
  }
}

TEST(ReadPlayerProfile, Table) {
  const std::optional<PlayerProfile> none;
  struct Case {
    const char* name;
    std::string reply;
    std::optional<PlayerProfile> expected;
  } const cases[] = {
      {"display name",
       "{\"displayName\":\"Alpha\",\"gameName\":\"G\",\"summonerLevel\":30,\"tagLine\":\"T\","
       "\"xpSinceLastLevel\":120,\"xpUntilNextLevel\":480}",
       PlayerProfile{"Alpha", "30", "120/480"}},
      {"empty display name: game name and tag",
       Utf8(u8"{\"displayName\":\"\",\"gameName\":\"蓝色\",\"summonerLevel\":7,\"tagLine\":"
            u8"\"12345\",\"xpSinceLastLevel\":0,\"xpUntilNextLevel\":144}"),
       PlayerProfile{Utf8(u8"蓝色#12345"), "7", "0/144"}},
      {"no display name, game name without tag",
       "{\"gameName\":\"G\",\"tagLine\":\"\",\"summonerLevel\":1,\"xpSinceLastLevel\":2,"
       "\"xpUntilNextLevel\":3}",
       PlayerProfile{"G", "1", "2/3"}},
      {"pretty-printed, other order, a member after the experience",
       "{\n  \"xpUntilNextLevel\" : 3072,\n  \"zoneId\": \"HN1\",\n  \"summonerLevel\":\t30 ,\n"
       "  \"displayName\": \"Zed\",\n  \"xpSinceLastLevel\": 449,\n  \"zzz\": {\"a\": 1}\n}\n",
       PlayerProfile{"Zed", "30", "449/3072"}},
      {"escapes: \\u, surrogate pair, quote, backslash",
       "{\"displayName\":\"\\u4e2d\\u6587\\ud83d\\ude00 \\\"q\\\" \\\\\",\"summonerLevel\":0,"
       "\"xpSinceLastLevel\":0,\"xpUntilNextLevel\":0}",
       PlayerProfile{Utf8(u8"中文😀 \"q\" \\"), "0", "0/0"}},
      {"-0 is 0 and the largest counts are shown whole",
       "{\"displayName\":\"A\",\"summonerLevel\":-0,\"xpSinceLastLevel\":18446744073709551615,"
       "\"xpUntilNextLevel\":1}",
       PlayerProfile{"A", "0", "18446744073709551615/1"}},
      {"level as a string",
       "{\"displayName\":\"A\",\"summonerLevel\":\"30\",\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2}",
       none},
      {"level null",
       "{\"displayName\":\"A\",\"summonerLevel\":null,\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2}",
       none},
      {"experience 1e+300",
       "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1e+300,"
       "\"xpUntilNextLevel\":2}",
       none},
      {"experience 2.0",
       "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2.0}",
       none},
      {"negative level",
       "{\"displayName\":\"A\",\"summonerLevel\":-1,\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2}",
       none},
      {"experience missing", "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1}",
       none},
      {"no name at all",
       "{\"displayName\":\"\",\"gameName\":\"\",\"tagLine\":\"T\","
       "\"summonerLevel\":3,\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}",
       none},
      {"name of another type",
       "{\"displayName\":7,\"summonerLevel\":3,\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2}",
       none},
      {"error object",
       "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404,\"implementationDetails\":{},"
       "\"message\":\"You are not logged in.\"}",
       none},
      {"an array", "[1,2]", none},
      {"record then trailing bytes",
       "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}x",
       none},
      {"empty", "", none},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPlayerProfile(c.reply), c.expected) << c.name;
}

// As the window starts a fetch: the pair becomes the one in use, the worker answers, and the
// window's thread shows the answer.
void Fetch(FakeClient& client) {
  FoundClient found;
  found.credentials = kCredentials;
  client.sessions.BeginSession(found);
  FetchPlayerProfile(client.sessions, client.sessions.currentRef());
  client.services.RunWindowRoutines();
}

TEST(FetchPlayerProfile, WritesTheLabelsInUtf8) {
  FakeClient client;
  // UTF-8 on the wire: 蓝色 is E8 93 9D E8 89 B2.
  client.Reply(
      "{\"displayName\":\"\",\"gameName\":\"\xE8\x93\x9D\xE8\x89\xB2\",\"summonerLevel\":42,"
      "\"tagLine\":\"CN1\",\"xpSinceLastLevel\":5,\"xpUntilNextLevel\":1200}");
  Fetch(client);
  EXPECT_EQ(client.services.utf8Texts[Control::标签_名], Utf8(u8"蓝色#CN1"));
  EXPECT_EQ(client.services.utf8Texts[Control::标签_等级], "42");
  EXPECT_EQ(client.services.utf8Texts[Control::标签_经验], "5/1200");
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
      {"a record with an error status", 500,
       "{\"displayName\":\"A\",\"summonerLevel\":3,\"xpSinceLastLevel\":1,"
       "\"xpUntilNextLevel\":2}"},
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
    FakeClient client(false);
    client.realReads = true;
    client.Reply(
        "{\"displayName\":\"Old\",\"summonerLevel\":30,\"xpSinceLastLevel\":1,"
        "\"xpUntilNextLevel\":2}");
    ClientWatch& watch = client.watch;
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
    EXPECT_EQ(client.services.utf8Texts[Control::标签_名], restarted ? "Old" : "");
  }
}

// However the request ends, the button comes back; the label shows the answer only while the
// client that gave it still runs. Both lobby actions answer through the same code.
TEST(LobbyClicks, EveryEndGivesTheButtonBack) {
  struct Case {
    const char* name;
    bool outOfMemory;
    bool clientRestarted;
    const char* label;
  } const cases[] = {
      {"answered", false, false, "true"},
      {"memory ran out on the reply", true, false, "false"},
      {"the client restarted meanwhile", false, true, "无"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClient client;
    client.queue.hold = true;
    client.Reply("{\"canStartActivity\":true}");
    client.replyRunsOutOfMemory = c.outOfMemory;
    client.services.texts[Control::标签_当前ID] = "无";
    client.Click(CreatePracticeLobby);
    if (c.clientRestarted) client.watch.OnClientExited(7);
    client.queue.RunHeld();
    client.services.RunWindowRoutines();
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], c.label);
    EXPECT_TRUE(client.services.IsControlEnabled(Control::按钮_5V5));
  }
}

TEST(FetchPlayerProfile, MemoryRunningOutOnTheReplyPutsTheStartTextsBack) {
  FakeClient client;
  client.replyRunsOutOfMemory = true;
  client.services.texts[Control::标签_名] = "Old";
  Fetch(client);
  EXPECT_EQ(client.services.texts[Control::标签_名], "未知");
}

TEST(QueueLobby, ReferenceAddress) {
  FakeClient client(false);
  OpenQueueReference(client.program, client.sessions);
  ASSERT_EQ(client.services.openedDocuments.size(), 1u);
  EXPECT_EQ(client.services.openedDocuments[0],
            "https://static.developer.riotgames.com/docs/lol/queues.json");
  EXPECT_TRUE(FakeProgram::fetched.empty());
  EXPECT_TRUE(client.requests.empty());
}

TEST(CreateLobbyByQueue, SendsTheTypedIdAsANumber) {
  FakeClient client;
  client.services.utf8Texts[Control::编辑框_queueId] = Utf8(u8"　０４３０ ");
  client.Reply("not json");
  client.Click(CreateLobbyByQueue);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.Calls().back(), "Send text [{\"queueId\":430}]");
  EXPECT_EQ(client.services.texts[Control::标签_当前ID], "false");
}

// A typed value the client cannot take is named, and neither the lobby nor a profile fetch
// is sent; the label keeps its text.
TEST(LobbyClicks, ABadTypedNumberIsNamedAndNothingIsSent) {
  struct Case {
    void (*handler)(Program&, Sessions&);
    Control box;
    std::string typed;
    const char* message;
  } const cases[] = {
      {CreateLobbyByQueue, Control::编辑框_queueId, "abc", "queueID必须是0到2147483647之间的整数"},
      {CreateLobbyByQueue, Control::编辑框_queueId, "", "queueID必须是0到2147483647之间的整数"},
      {CreateLobbyByQueue, Control::编辑框_queueId, "430,\"customGameLobby\":{},\"isCustom\":true",
       "queueID必须是0到2147483647之间的整数"},
      {CreateLobbyByQueue, Control::编辑框_queueId, "-1", "queueID必须是0到2147483647之间的整数"},
      {CreateLobbyByQueue, Control::编辑框_queueId, "2147483648",
       "queueID必须是0到2147483647之间的整数"},
      {CreatePracticeLobby, Control::编辑框_几, "0", "几v几必须是1到5之间的整数"},
      {CreatePracticeLobby, Control::编辑框_几, "6", "几v几必须是1到5之间的整数"},
      {CreatePracticeLobby, Control::编辑框_几, "5v5", "几v几必须是1到5之间的整数"},
      {CreatePracticeLobby, Control::编辑框_几, " ", "几v几必须是1到5之间的整数"},
  };
  for (const Case& c : cases) {
    FakeClient client;
    client.services.texts[Control::标签_当前ID] = "无";
    client.services.utf8Texts[c.box] = c.typed;
    client.Click(c.handler);
    EXPECT_TRUE(client.requests.empty()) << c.typed;
    EXPECT_TRUE(FakeProgram::fetched.empty()) << c.typed;
    EXPECT_EQ(client.services.texts[Control::标签_当前ID], "无");
    EXPECT_EQ(client.services.messages,
              (std::vector<ShownMessage>{{c.message, MessageIcon::kStop}}))
        << c.typed;
  }
}

TEST(ReadTypedNumber, Table) {
  struct Case {
    std::string typed;
    std::uint32_t min, max;
    std::optional<std::uint32_t> read;
  } const cases[] = {
      {"430", 0, 2147483647, 430},
      {"0430", 0, 2147483647, 430},
      {Utf8(u8"４３０"), 0, 2147483647, 430},
      {Utf8(u8"4３0"), 0, 2147483647, 430},
      {Utf8(u8" \t　430　 "), 0, 2147483647, 430},
      {"0", 0, 2147483647, 0},
      {"2147483647", 0, 2147483647, 2147483647},
      {"2147483648", 0, 2147483647, std::nullopt},
      {"99999999999999999999999", 0, 2147483647, std::nullopt},
      {"00000000000000000000005", 1, 5, 5},
      {"", 0, 2147483647, std::nullopt},
      {Utf8(u8"　"), 0, 2147483647, std::nullopt},
      {"4 30", 0, 2147483647, std::nullopt},
      {"+430", 0, 2147483647, std::nullopt},
      {"-1", 0, 2147483647, std::nullopt},
      {"430.0", 0, 2147483647, std::nullopt},
      {"1e3", 0, 2147483647, std::nullopt},
      {"0x1A", 0, 2147483647, std::nullopt},
      {Utf8(u8"٤٣٠"), 0, 2147483647, std::nullopt},   // other scripts' digits
      {"\xEF\xBC", 0, 2147483647, std::nullopt},      // cut short
      {"\xEF\xBC\x9A", 0, 2147483647, std::nullopt},  // the full-width colon
      {"0", 1, 5, std::nullopt},
      {"6", 1, 5, std::nullopt},
      {Utf8(u8"５"), 1, 5, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadTypedNumber(c.typed, c.min, c.max), c.read) << c.typed;
}

}  // namespace
}  // namespace tarnwick
