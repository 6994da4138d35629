#include "text/codepage.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Utf8ToAnsi, Table) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
  } const cases[] = {
      {"ascii", "plain ASCII 123", "plain ASCII 123"},
      {"empty", "", ""},
      {"zhong", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"game name", "\xE8\x93\x9D\xE8\x89\xB2#\xE4\xB8\xAD", "\xC0\xB6\xC9\xAB#\xD6\xD0"},
      // U+0E01 has no place in code page 936; U+00E9 has.
      {"missing in 936",
       "a\xE0\xB8\x81"
       "b\xC3\xA9",
       "a?b\xA8\xA6"},
      {"stops at zero", std::string("a\0b", 3), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.expected) << c.name;
}

TEST(Utf8ToAnsi, InvalidUtf8NeverFailsOrOverruns) {
  const std::string inputs[] = {
      "\xFF",
      "\xE4\xB8",
      "a\xC0\xAF"
      "b",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\x80\x80x",
      "abc\xE4",
  };
  for (const auto& input : inputs) {
    const Bytes wide = MultiByteToWide(input);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_EQ(wide.size() % 2, 0u);
    EXPECT_EQ(wide[wide.size() - 1], 0);
    EXPECT_EQ(wide[wide.size() - 2], 0);
    const Text ansi = Utf8ToAnsi(input);
    EXPECT_EQ(ansi.find('\0'), std::string::npos);
  }
  // ASCII around an invalid byte survives.
  const Text mixed = Utf8ToAnsi(
      "ab\xFF"
      "cd");
  EXPECT_EQ(mixed.substr(0, 2), "ab");
  EXPECT_EQ(mixed.substr(mixed.size() - 2), "cd");
}

TEST(MultiByteToWide, UnitsEndWithZero) {
  EXPECT_EQ(MultiByteToWide("ab"), Bytes({0x61, 0, 0x62, 0, 0, 0}));
  EXPECT_EQ(MultiByteToWide("\xD6\xD0", kCodePageChinese), Bytes({0x2D, 0x4E, 0, 0}));
  EXPECT_EQ(WideToMultiByte(Bytes{0x2D, 0x4E, 0, 0, 0x41, 0}, kCodePageChinese), "\xD6\xD0");
  EXPECT_EQ(WideToMultiByte(Bytes{0x2D, 0x4E, 0, 0}, kCodePageUtf8), "\xE4\xB8\xAD");
  EXPECT_EQ(WideToMultiByte(Bytes{}, kCodePageChinese), "");
  // A surrogate pair for a character outside the BMP, then back to UTF-8.
  EXPECT_EQ(WideToMultiByte(MultiByteToWide("\xF0\x9F\x98\x80"), kCodePageUtf8),
            "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tarnwick
