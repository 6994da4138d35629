#include "mini_json.h"

#include <gtest/gtest.h>

namespace tarnwick::sim::json {
namespace {

// The simulator answers 400 to what this refuses, so both directions matter.
TEST(MiniJson, AcceptsJsonAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"{\"queueId\":430}", true},
      {"{\r\n    \"a\":{\"b\":[1,-2.5e3,true,null,\"x\"]}\r\n}", true},
      {"{\"queueId\":}", false},            // an empty box
      {"{\"queueId\":abc}", false},         // letters
      {"{\"teamSize\":\r\n}", false},       // an empty team size
      {"{\"lobbyName\":\"a\"b\"}", false},  // an unescaped quote
      {"{\"lobbyName\":\"a\\\"}", false},   // a trailing backslash
      {"{\"a\":1} x", false},
      {"{\"a\":01}", false},
      {"\"\\ud83d\\ude00\"", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).has_value(), c.valid) << c.text;
}

TEST(MiniJson, QuotedTextReadsBackUnchanged) {
  const char* const texts[] = {"", "5v5 lobby", "a\"b\\c", "tab\there\nline\x01",
                               "\xE8\xAE\xAD\xE7\xBB\x83"};
  for (const char* text : texts) {
    const auto value = Parse("{\"n\":" + Quote(text) + "}");
    ASSERT_TRUE(value) << text;
    ASSERT_NE(value->Member("n"), nullptr);
    EXPECT_EQ(value->Member("n")->text, text);
  }
  EXPECT_EQ(Parse("\"\\u00e9\\ud83d\\ude00\"")->text, "\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tarnwick::sim::json
