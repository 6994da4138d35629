/*
 * Pins down what ReadJson accepts, how typed members are read from its result, and how WriteJson
 * turns a value back into text. Refusal is an empty optional, so the first test needs just a yes
 * or no for each input, while the second reads members from one accepted object. The writer is
 * tested on values built in code.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// The brackets are balanced, so only the depth limit can be the reason for a refusal.
std::string Nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ReadJson, RefusesWhatIsNotExactlyOneValueWithinTheLimits) {
  // Both limits are inclusive. Two brackets, two quotes and six letters make exactly 10 bytes; a
  // seventh letter makes 11. Objects count towards the depth like arrays, so three nested ones
  // exceed a limit of 2.
  struct Case {
    const char* name;
    std::string bytes;
    JsonLimits limits;
    bool read;
  } const cases[] = {
      {"object", "{\"a\":[1,\"x\",null]}", {}, true},
      {"surrounding whitespace", " \r\n\t{} \n", {}, true},
      {"empty", "", {}, false},
      {"two values", "{} {}", {}, false},
      {"trailing comma", "[1,]", {}, false},
      {"comment", "[1]//", {}, false},
      {"single quotes", "['a']", {}, false},
      {"nesting at the limit", Nested(8), {.maxDepth = 8}, true},
      {"nesting past the limit", Nested(9), {.maxDepth = 8}, false},
      {"objects past the limit", "{\"a\":{\"b\":{}}}", {.maxDepth = 2}, false},
      {"deep nesting under the default", Nested(100000), {}, false},
      {"size at the limit", "[\"" + std::string(6, 'x') + "\"]", {.maxBytes = 10}, true},
      {"size past the limit", "[\"" + std::string(7, 'x') + "\"]", {.maxBytes = 10}, false},
      {"UTF-8", "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"", {}, true},
      {"a lone continuation byte", "\"\x80\"", {}, false},
      {"a truncated sequence", "\"\xE4\xB8\"", {}, false},
      {"an overlong encoding", "\"\xC0\xAF\"", {}, false},
      {"an encoded surrogate", "\"\xED\xA0\x80\"", {}, false},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", {}, false},
      {"Latin-1 byte", "\"Bj\xF6rn\"", {}, false},
      {"escaped surrogate pair", "\"\\ud83d\\ude00\"", {}, true},
      {"lone high surrogate", "\"\\ud83d\"", {}, false},
      {"high surrogate then a letter", "\"\\ud83dx\"", {}, false},
      {"lone low surrogate", "\"\\ude00\"", {}, false},
      {"raw control character", "\"a\tb\"", {}, false},
      {"a number past a double's range", "[1e400]", {}, false},
      {"a large double", "[1.7e308]", {}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadJson(c.bytes, c.limits).has_value(), c.read) << c.name;
}

TEST(ReadJson, TypedMembers) {
  const std::optional<Json> value = ReadJson(
      "{\"s\":\"\\u4e2d\",\"n\":30,\"z\":-0,\"neg\":-3,\"f\":30.0,\"e\":1e2,\"big\":1e+300,"
      "\"max\":18446744073709551615,\"over\":18446744073709551616,\"t\":true,\"nul\":null,"
      "\"d\":1,\"d\":2}");
  ASSERT_TRUE(value);
  EXPECT_EQ(StringMember(*value, "s"), "\xE4\xB8\xAD");
  EXPECT_EQ(StringMember(*value, "n"), std::nullopt);
  EXPECT_EQ(StringMember(*value, "missing"), std::nullopt);
  EXPECT_EQ(CountMember(*value, "n"), 30u);
  EXPECT_EQ(CountMember(*value, "z"), 0u);
  EXPECT_EQ(CountMember(*value, "max"), 18446744073709551615u);
  EXPECT_EQ(CountMember(*value, "d"), 2u) << "the last of a repeated member";
  // A count must be written as a plain whole number: 30.0 and 1e2 are refused although their
  // values are whole. The largest is 2^64 - 1, so "over" is one too many.
  for (const char* notCount : {"neg", "f", "e", "big", "over", "t", "nul", "s", "missing"})
    EXPECT_EQ(CountMember(*value, notCount), std::nullopt) << notCount;
  // An array has no members, and "0" is not taken as an index.
  EXPECT_EQ(CountMember(Json::array({1}), "0"), std::nullopt);
}

TEST(WriteJson, KeepsTextWholeAndEscapesWhatJsonNeeds) {
  // Members are written in key order, not in the order given, so "a" comes first.
  EXPECT_EQ(WriteJson(Json{{"b", "\"\\\x01\xE4\xB8\xAD"}, {"a", 1}}),
            "{\"a\":1,\"b\":\"\\\"\\\\\\u0001\xE4\xB8\xAD\"}");
  // A byte that is not UTF-8 is replaced by U+FFFD instead of making the call fail.
  EXPECT_EQ(WriteJson(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace tarnwick
