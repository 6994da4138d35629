/*
 * Feeds literal JSON to the readers behind the client's event stream and queue list, and compares
 * the results with exact values. An event message is an array of 8, an event name and an object
 * with data, eventType and uri; ReadClientEvent turns it into a summoner event, a lobby event or
 * nothing. Queue replies go through ReadQueueList first, and its entries then feed the menu text,
 * the name lookup and the search for a practice queue. Non-ASCII names are written as UTF-8 byte
 * escapes.
 */
#include "actions/client_events.h"

#include <gtest/gtest.h>

#include "actions/queue_list.h"

namespace tarnwick {
namespace {

// The record is pasted in as raw JSON, so a caller can pass an array or a badly typed member as
// easily as a proper record.
std::string SummonerMessage(std::string_view record, std::string_view type = "Update") {
  return "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"data\":" + std::string(record) +
         ",\"eventType\":\"" + std::string(type) +
         "\",\"uri\":\"/lol-summoner/v1/current-summoner\"}]";
}

// The event name here is the bare one, without a route in it, so only the uri marks the message as
// a lobby event.
std::string LobbyMessage(std::string_view data, std::string_view type = "Update") {
  return "[8,\"OnJsonApiEvent\",{\"data\":" + std::string(data) + ",\"eventType\":\"" +
         std::string(type) + "\",\"uri\":\"/lol-lobby/v2/lobby\"}]";
}

// The empty displayName makes the reader fall back to gameName, "#" and tagLine, while the two XP
// numbers join as "12/2976".
constexpr std::string_view kRecord =
    "{\"displayName\":\"\",\"gameName\":\"\xE6\x9A\xAE\xE5\x85\x89\",\"summonerLevel\":188,"
    "\"tagLine\":\"60123\",\"xpSinceLastLevel\":12,\"xpUntilNextLevel\":2976}";

TEST(ClientEvents, FollowedRoutes) {
  struct Case {
    const char* what;
    std::string message;
    // A default LobbyEvent is not the same as nullopt: it reports that there is no lobby now,
    // whereas nullopt means the message said nothing of use.
    std::optional<ClientEvent> event;
  };
  // A string member keeps its JSON quotes in the label, and its "&" stays single, unlike in menu
  // texts. A lobby counts as gone either through a Delete or through null data in an Update.
  const Case cases[] = {
      {"record", SummonerMessage(kRecord),
       SummonerEvent{"\xE6\x9A\xAE\xE5\x85\x89#60123", "188", "12/2976"}},
      {"display name first",
       SummonerMessage("{\"displayName\":\"Ann\",\"summonerLevel\":1,\"xpSinceLastLevel\":0,"
                       "\"xpUntilNextLevel\":5}"),
       SummonerEvent{"Ann", "1", "0/5"}},
      {"can start", LobbyMessage("{\"canStartActivity\":true,\"members\":[]}"), LobbyEvent{"true"}},
      {"string member", LobbyMessage("{\"canStartActivity\":\"a&b\"}"), LobbyEvent{"\"a&b\""}},
      {"lobby deleted", LobbyMessage("null", "Delete"), LobbyEvent{}},
      {"lobby data null", LobbyMessage("null"), LobbyEvent{}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadClientEvent(c.message), c.event) << c.what;
}

TEST(ClientEvents, HostileMessagesReadAsNothing) {
  // The brackets balance, so this is well-formed JSON that has to be refused for its depth; a
  // parser that recurses per level could run out of stack on it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Most entries are one step away from a readable message: 5 in place of 8, a level sent as "188"
  // or 1.5, a numeric displayName. A Delete is an event for the lobby but not for the summoner.
  // The cut at 40 bytes ends inside the key canStartActivity.
  const std::string cases[] = {
      "",
      "not json",
      "[8,\"OnJsonApiEvent\"]",
      "{\"uri\":\"/lol-lobby/v2/lobby\"}",
      "[5,\"OnJsonApiEvent\",{\"data\":null,\"eventType\":\"Delete\",\"uri\":\"/lol-lobby/v2/"
      "lobby\"}]",
      "[8,\"x\",{\"data\":null,\"eventType\":\"Delete\",\"uri\":\"/lol-gameflow/v1/"
      "gameflow-phase\"}]",
      "[8,\"x\",{\"data\":{},\"eventType\":\"Update\",\"uri\":7}]",
      SummonerMessage("{\"summonerLevel\":\"188\",\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}"),
      SummonerMessage("{\"summonerLevel\":1.5,\"xpSinceLastLevel\":1,\"xpUntilNextLevel\":2}"),
      SummonerMessage("{\"displayName\":5,\"summonerLevel\":1,\"xpSinceLastLevel\":1,"
                      "\"xpUntilNextLevel\":2}"),
      SummonerMessage(kRecord, "Delete"),
      SummonerMessage("[1,2]"),
      LobbyMessage("{\"members\":[]}"),
      LobbyMessage("{\"canStartActivity\":{\"nested\":true}}"),
      LobbyMessage("\"text\""),
      // Invalid UTF-8 and a truncated message.
      LobbyMessage("{\"canStartActivity\":\"\xC3\x28\"}"),
      LobbyMessage("{\"canStartActivity\":true}").substr(0, 40),
      "[8,\"x\"," + deep + "]",
  };
  // Only the first 120 bytes are printed on failure, since the deep case is over 200,000 bytes
  // long.
  for (const std::string& message : cases)
    EXPECT_EQ(ReadClientEvent(message), std::nullopt) << message.substr(0, 120);
}

TEST(ClientEvents, NestingIgnoresBracketsInStrings) {
  // The limit is inclusive: two real levels pass with 2. The escaped quote must not end the
  // string, or the four brackets after it would be counted as nesting.
  EXPECT_TRUE(NestsWithin("[[\"[[[[\\\"[[[[\"]]", 2));
  EXPECT_FALSE(NestsWithin("[[[1]]]", 2));
}

TEST(QueueList, AvailableQueuesByIdOnce) {
  // Entries drop out for being disabled, lacking an availability, having an ID that is a string,
  // negative or too big for a 32-bit int, or having neither name nor shortName (830). Of the two
  // 450s the first keeps its name.
  const std::string reply =
      "[{\"id\":450,\"name\":\"\xE6\x9E\x81\xE5\x9C\xB0\",\"queueAvailability\":\"Available\"},"
      "{\"id\":900,\"name\":\"Off\",\"queueAvailability\":\"PlatformDisabled\"},"
      "{\"id\":420,\"name\":\"\",\"shortName\":\"Ranked\",\"queueAvailability\":\"Available\"},"
      "{\"id\":450,\"name\":\"Again\",\"queueAvailability\":\"Available\"},"
      "{\"id\":\"430\",\"name\":\"String ID\",\"queueAvailability\":\"Available\"},"
      "{\"id\":-1,\"name\":\"Negative\",\"queueAvailability\":\"Available\"},"
      "{\"id\":99999999999,\"name\":\"Too large\",\"queueAvailability\":\"Available\"},"
      "{\"id\":830,\"name\":\"\",\"queueAvailability\":\"Available\"},"
      "{\"id\":440,\"name\":\"No availability\"},"
      "7,null,"
      "{\"id\":1700,\"name\":\"A&B\\tC\",\"queueAvailability\":\"Available\","
      "\"gameMode\":\"CHERRY\",\"mapId\":30,\"isCustom\":false}]";
  const std::vector<QueueEntry> queues = ReadQueueList(reply);
  // Sorted by ID, not in reply order. A missing mode, map or custom flag reads as "", 0 and false.
  const std::vector<QueueEntry> expected = {{420, "Ranked", "", 0, false},
                                            {450, "\xE6\x9E\x81\xE5\x9C\xB0", "", 0, false},
                                            {1700, "A&B\tC", "CHERRY", 30, false}};
  EXPECT_EQ(queues, expected);
  // In a Windows menu a single "&" marks the mnemonic and a tab starts the shortcut column, so the
  // one is doubled and the other becomes a space.
  EXPECT_EQ(QueueMenuText(queues[2]), "1700  A&&B C");
  // Spaces around the typed ID are ignored, but a leading zero is not: "0450" finds nothing
  // although 450 is listed.
  EXPECT_EQ(QueueName(queues, " 450 "), "\xE6\x9E\x81\xE5\x9C\xB0");
  EXPECT_EQ(QueueName(queues, "451"), "");
  EXPECT_EQ(QueueName(queues, "0450"), "");
}

TEST(QueueList, MenuTextsStayOneLineOfBoundedWidth) {
  const auto times = [](std::string_view text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
  };
  // Three bytes in UTF-8, so 60 of them take 180 bytes and show that the limit counts characters,
  // not bytes.
  const std::string zhong = "\xE4\xB8\xAD";  // U+4E2D
  const std::string ellipsis = "\xE2\x80\xA6";
  struct MenuCase {
    const char* what;
    std::string name;
    std::string text;
  };
  // The ID and its two spaces are not counted in the 60, and the ellipsis comes on top of them.
  const MenuCase cases[] = {
      {"a mnemonic and a tab", "A&B\tC", "7  A&&B C"},
      {"60 characters kept whole", times(zhong, 60), "7  " + times(zhong, 60)},
      {"61 cut at 60", times(zhong, 61), "7  " + times(zhong, 60) + ellipsis},
      {"10 KB", std::string(10240, 'x'), "7  " + std::string(60, 'x') + ellipsis},
  };
  for (const MenuCase& c : cases) {
    QueueEntry entry;
    entry.id = 7;
    entry.name = c.name;
    EXPECT_EQ(QueueMenuText(entry), c.text) << c.what;
  }
}

// Only a joinable queue that the client marks custom, in the practice tool's mode, is the one
// the practice lobby names; the lowest ID when there are several.
TEST(QueueList, PracticeQueue) {
  // The rest argument starts with the availability value, quotes included, and may carry further
  // members after it.
  const auto entry = [](int id, const char* rest) {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Q\",\"queueAvailability\":" + rest + "}";
  };
  // In the case of two, 3145 is listed first, yet 3141 wins and brings its own map 12. Without a
  // mapId the result names map 11.
  struct Case {
    const char* name;
    std::string list;
    std::optional<CustomQueue> practice;
  } const cases[] = {
      {"custom practice queue",
       "[" +
           entry(3140,
                 "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"mapId\":11,\"isCustom\":true") +
           "]",
       CustomQueue{3140, "PRACTICETOOL", 11}},
      {"lowest of two, its own map",
       "[" +
           entry(3145,
                 "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"mapId\":11,\"isCustom\":true") +
           "," +
           entry(3141,
                 "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"mapId\":12,\"isCustom\":true") +
           "]",
       CustomQueue{3141, "PRACTICETOOL", 12}},
      {"no map: the practice map",
       "[" + entry(3140, "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"isCustom\":true") + "]",
       CustomQueue{3140, "PRACTICETOOL", 11}},
      {"not custom",
       "[" + entry(3140, "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"mapId\":11") + "]",
       std::nullopt},
      {"custom as a string",
       "[" + entry(3140, "\"Available\",\"gameMode\":\"PRACTICETOOL\",\"isCustom\":\"true\"") + "]",
       std::nullopt},
      {"disabled",
       "[" + entry(3140, "\"PlatformDisabled\",\"gameMode\":\"PRACTICETOOL\",\"isCustom\":true") +
           "]",
       std::nullopt},
      {"another mode",
       "[" + entry(3110, "\"Available\",\"gameMode\":\"CLASSIC\",\"isCustom\":true") + "]",
       std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindPracticeQueue(ReadQueueList(c.list)), c.practice) << c.name;
}

TEST(QueueList, RepliesThatAreNoListGiveNone) {
  // The 70,000 nested brackets are a valid array that holds no queue, so that case checks that the
  // depth is survived.
  for (const std::string& reply :
       {std::string(), std::string("{\"id\":420}"), std::string("[{\"id\":420,"),
        std::string("\xFF\xFE"), std::string(70000, '[') + std::string(70000, ']'),
        std::string("{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404}")})
    EXPECT_TRUE(ReadQueueList(reply).empty()) << reply.substr(0, 40);
}

}  // namespace
}  // namespace tarnwick
