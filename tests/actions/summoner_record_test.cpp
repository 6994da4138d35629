#include "actions/summoner_record.h"

#include <gtest/gtest.h>

#include "actions/actions.h"
#include "actions/client_events.h"

namespace tarnwick {
namespace {

std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A record with these members, the counts as written.
std::string Record(std::string_view names, std::string_view level = "30") {
  return "{" + std::string(names) + ",\"summonerLevel\":" + std::string(level) +
         ",\"xpSinceLastLevel\":12,\"xpUntilNextLevel\":2976}";
}

std::string GameName(std::string_view gameName, std::string_view tagLine) {
  return "\"displayName\":\"\",\"gameName\":\"" + std::string(gameName) + "\",\"tagLine\":\"" +
         std::string(tagLine) + "\"";
}

// The profile reply and the stream's event carry the same record: both are read by one
// reader, so a value refused in one is refused in the other, and a name shows the same.
TEST(SummonerRecord, TheReplyAndTheEventReadAlike) {
  const std::string fsi = Utf8(u8"\u2068"), pdi = Utf8(u8"\u2069"), rlo = Utf8(u8"\u202E");
  struct RecordCase {
    const char* what;
    std::string record;
    std::optional<SummonerRecord> read;
  };
  const RecordCase cases[] = {
      {"game name and tag", Record(GameName(Utf8(u8"犀利哥"), "56399"), "135"),
       SummonerRecord{Utf8(u8"犀利哥#56399"), "135", "12/2976"}},
      {"a negative level", Record("\"displayName\":\"A\"", "-5"), std::nullopt},
      {"the largest count, whole", Record("\"displayName\":\"A\"", "18446744073709551615"),
       SummonerRecord{"A", "18446744073709551615", "12/2976"}},
      {"a level as a string", Record("\"displayName\":\"A\"", "\"30\""), std::nullopt},
      {"a name of another type", Record("\"displayName\":7,\"gameName\":\"G\""), std::nullopt},
      {"a tag of another type", Record("\"gameName\":\"G\",\"tagLine\":[]"), std::nullopt},
      {"no name", Record("\"displayName\":\"\",\"gameName\":\"\""), std::nullopt},
      // A label cut at U+0000 lost the rest of the name and the tag with it.
      {"U+0000 dropped", Record(GameName("A\\u0000B", "T\\u0000")),
       SummonerRecord{"AB#T", "30", "12/2976"}},
      // An override in the name turned the tool's own "#tag" around.
      {"an override isolated", Record(GameName(rlo + "evil", "1234")),
       SummonerRecord{fsi + rlo + "evil" + pdi + "#1234", "30", "12/2976"}},
      {"a right-to-left name isolated", Record(GameName(Utf8(u8"שלום"), "42")),
       SummonerRecord{fsi + Utf8(u8"שלום") + pdi + "#42", "30", "12/2976"}},
      {"a close without its opening cannot end the isolate early",
       Record(GameName(pdi + rlo + "x", "1")),
       SummonerRecord{fsi + fsi + pdi + rlo + "x" + pdi + "#1", "30", "12/2976"}},
      {"an opening left open is closed", Record(GameName(Utf8(u8"\u2067") + "x", "1")),
       SummonerRecord{fsi + Utf8(u8"\u2067") + "x" + pdi + pdi + "#1", "30", "12/2976"}},
      {"a display name stands alone, untouched", Record("\"displayName\":\"" + rlo + "A\""),
       SummonerRecord{rlo + "A", "30", "12/2976"}},
  };
  for (const RecordCase& c : cases) {
    EXPECT_EQ(ReadPlayerProfile(c.record), c.read) << c.what;
    const std::optional<ClientEvent> event = ReadClientEvent(
        "[8,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\",{\"data\":" + c.record +
        ",\"eventType\":\"Update\",\"uri\":\"/lol-summoner/v1/current-summoner\"}]");
    if (c.read) {
      ASSERT_TRUE(event) << c.what;
      EXPECT_EQ(std::get<SummonerEvent>(*event), *c.read) << c.what;
    } else {
      EXPECT_FALSE(event) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarnwick
