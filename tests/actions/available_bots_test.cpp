#include "actions/available_bots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/valid_utf8.h"

namespace tarnwick {
namespace {

using Difficulties = std::vector<std::string>;

std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string Entry(std::string_view members) {
  return "{" + std::string(members) + "}";
}

TEST(ReadAvailableBots, EntriesTable) {
  const std::string good = R"("active":true,"botDifficulties":["EASY","MEDIUM"],"id":1,"name":"A")";
  struct Case {
    const char* what;
    std::string reply;
    std::vector<BotChampion> expected;
  };
  const std::vector<Case> cases = {
      {"the 2022 shape, no active member",
       R"([{"botDifficulties":["EASY"],"id":3,"name":"G"}])",
       {{3, "G", {"EASY"}}}},
      {"a whole entry", "[" + Entry(good) + "]", {{1, "A", {"EASY", "MEDIUM"}}}},
      {"inactive left out",
       R"([{"active":false,"botDifficulties":["EASY"],"id":1,"name":"A"},)"
       R"({"active":true,"botDifficulties":["EASY"],"id":2,"name":"B"}])",
       {{2, "B", {"EASY"}}}},
      {"active of another type",
       R"([{"active":1,"botDifficulties":["EASY"],"id":1,"name":"A"}])",
       {}},
      {"listed twice: the first counts",
       R"([{"botDifficulties":["EASY"],"id":7,"name":"X"},{"botDifficulties":["HARD"],"id":7,"name":"Y"}])",
       {{7, "X", {"EASY"}}}},
      {"an inactive first entry does not hide an active second",
       R"([{"active":false,"botDifficulties":["EASY"],"id":7,"name":"X"},{"botDifficulties":["HARD"],"id":7,"name":"Y"}])",
       {{7, "Y", {"HARD"}}}},
      {"id as text", R"([{"botDifficulties":["EASY"],"id":"1","name":"A"}])", {}},
      {"id with a fraction", R"([{"botDifficulties":["EASY"],"id":1.5,"name":"A"}])", {}},
      {"id 0", R"([{"botDifficulties":["EASY"],"id":0,"name":"A"}])", {}},
      {"id negative", R"([{"botDifficulties":["EASY"],"id":-4,"name":"A"}])", {}},
      {"id beyond 32 bits", R"([{"botDifficulties":["EASY"],"id":2147483648,"name":"A"}])", {}},
      {"the largest id",
       R"([{"botDifficulties":["EASY"],"id":2147483647,"name":"A"}])",
       {{2147483647, "A", {"EASY"}}}},
      {"name missing", R"([{"botDifficulties":["EASY"],"id":1}])", {}},
      {"name a number", R"([{"botDifficulties":["EASY"],"id":1,"name":5}])", {}},
      {"name in any script, kept whole",
       Utf8(u8R"([{"botDifficulties":["EASY"],"id":1,"name":"安妮 🐻 אני \u0000x"}])"),
       {{1, Utf8(u8"安妮 🐻 אני ") + std::string(1, '\0') + "x", {"EASY"}}}},
      {"difficulties not an array", R"([{"botDifficulties":"EASY","id":1,"name":"A"}])", {}},
      {"a difficulty not a text", R"([{"botDifficulties":["EASY",2],"id":1,"name":"A"}])", {}},
      {"no difficulty", R"([{"botDifficulties":[],"id":1,"name":"A"}])", {}},
      {"NONE and empty are no difficulty",
       R"([{"botDifficulties":["NONE",""],"id":1,"name":"A"},{"botDifficulties":["","RSINTRO","NONE"],"id":2,"name":"B"}])",
       {{2, "B", {"RSINTRO"}}}},
      {"a difficulty twice, kept once",
       R"([{"botDifficulties":["HARD","EASY","HARD"],"id":1,"name":"A"}])",
       {{1, "A", {"HARD", "EASY"}}}},
      {"unknown words kept as sent",
       R"([{"botDifficulties":["ZZTOP","mlintro"],"id":1,"name":"A"}])",
       {{1, "A", {"ZZTOP", "mlintro"}}}},
      {"not an object among them",
       "[3,null,[]," + Entry(good) + "]",
       {{1, "A", {"EASY", "MEDIUM"}}}},
      {"a name beyond the bound",
       R"([{"botDifficulties":["EASY"],"id":1,"name":")" + std::string(kMaxBotTextBytes + 1, 'n') +
           "\"}]",
       {}},
      {"a name at the bound",
       R"([{"botDifficulties":["EASY"],"id":1,"name":")" + std::string(kMaxBotTextBytes, 'n') +
           "\"}]",
       {{1, std::string(kMaxBotTextBytes, 'n'), {"EASY"}}}},
  };
  for (const Case& c : cases) {
    const std::optional<std::vector<BotChampion>> read = ReadAvailableBots(c.reply);
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(*read, c.expected) << c.what;
  }
}

TEST(ReadAvailableBots, WholeRepliesThatAreNoList) {
  for (const std::string reply :
       {"", "{}", "null", "\"[]\"", "[", "[]x", "[] []", "[\"\xFF\"]",
        R"({"errorCode":"RPC_ERROR","httpStatus":404,"message":"LOBBY_NOT_FOUND"})"})
    EXPECT_FALSE(ReadAvailableBots(reply)) << reply;
  EXPECT_EQ(ReadAvailableBots("[]"), std::vector<BotChampion>());
  // Deeper than any list nests.
  EXPECT_FALSE(ReadAvailableBots(std::string(20, '[') + std::string(20, ']')));
}

TEST(ReadAvailableBots, BoundsOfTheList) {
  std::string reply = "[";
  for (int id = 1; id <= 10000; ++id)
    reply += (id > 1 ? "," : "") + std::string(R"({"botDifficulties":["EASY"],"id":)") +
             std::to_string(id) + R"(,"name":"c"})";
  reply += "]";
  const auto read = ReadAvailableBots(reply);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), kMaxBotChampions);
  EXPECT_EQ(read->back().id, static_cast<int>(kMaxBotChampions));

  std::string many = "[";
  for (std::size_t i = 0; i <= kMaxBotDifficulties; ++i)
    many += (i > 0 ? ",\"D" : "\"D") + std::to_string(i) + "\"";
  many += "]";
  EXPECT_EQ(ReadAvailableBots(R"([{"botDifficulties":)" + many + R"(,"id":1,"name":"A"}])"),
            std::vector<BotChampion>());
}

TEST(OfferedDifficulties, UnionInTheClientsOrder) {
  const std::vector<BotChampion> bots = {
      {1, "A", {"MEDIUM", "EASY"}}, {2, "B", {"EASY", "RSINTRO"}}, {3, "C", {"HARD", "MEDIUM"}}};
  EXPECT_EQ(OfferedDifficulties(bots), (Difficulties{"MEDIUM", "EASY", "RSINTRO", "HARD"}));
  EXPECT_EQ(OfferedDifficulties({}), Difficulties());
}

TEST(DifficultyLabel, KnownWordsInChineseOthersAsTheClientWroteThem) {
  struct Case {
    std::u8string word;
    std::u8string label;
  };
  const Case cases[] = {
      {u8"INTRO", u8"入门"},
      {u8"EASY", u8"新手"},
      {u8"MEDIUM", u8"一般"},
      {u8"HARD", u8"困难"},
      {u8"TUTORIAL", u8"教程"},
      {u8"RSINTRO", u8"入门"},
      {u8"RSBEGINNER", u8"新手"},
      {u8"RSINTERMEDIATE", u8"一般"},
      {u8"RSDOOMBOTS", u8"末日人机"},
      {u8"MLINTRO", u8"MLINTRO"},
      {u8"easy", u8"easy"},
      {u8"新的\t难度\u202E", u8"新的 难度 "},
      {std::u8string(60, u8'W'), std::u8string(40, u8'W') + u8"…"},
  };
  for (const Case& c : cases) {
    const std::string label = DifficultyLabel(Utf8(c.word));
    EXPECT_EQ(label, Utf8(c.label)) << Utf8(c.word);
    EXPECT_TRUE(IsValidUtf8(label)) << Utf8(c.word);
  }
}

TEST(DifficultyLabels, WordsOfOneNameAreToldApart) {
  const std::vector<std::string> labels =
      DifficultyLabels({"INTRO", "RSINTRO", "HARD", "UBER", "EASY"});
  const std::u8string expected[] = {u8"入门 (INTRO)", u8"入门 (RSINTRO)", u8"困难", u8"UBER",
                                    u8"新手"};
  ASSERT_EQ(labels.size(), std::size(expected));
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i], Utf8(expected[i]));
}

}  // namespace
}  // namespace tarnwick
