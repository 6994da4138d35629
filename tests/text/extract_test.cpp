#include "text/extract.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(TextBefore, Table) {
  struct Case {
    std::string text;
    std::string separator;
    int start;
    std::string expected;
  } const cases[] = {
      {"Set-Cookie: a=1", ": ", 1, "Set-Cookie"},
      {"no separator", ": ", 1, ""},
      {": leading", ": ", 1, ""},
      {"a:b:c", ":", 3, "a:b"},
      {"a:b:c", ":", 5, ""},
      {"a:b:c", ":", -4, "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBefore(c.text, c.separator, c.start), c.expected) << "'" << c.text << "'";
  }
}

TEST(TextBetween, Table) {
  struct Case {
    std::string text;
    std::string left;
    std::string right;
    bool ignoreCase;
    std::string expected;
  } const cases[] = {
      {"{\"xpUntilNextLevel\":480}", "xpUntilNextLevel\":", "}", false, "480"},
      {"{\"name\":\"x\"}", "name#引号:#引号", "#引号", false, "x"},
      {"ab]c", "", "]", false, "ab"},
      {"a[]b", "[", "]", false, ""},
      {"a]b[c", "[", "]", false, ""},
      {"abc", "x", "c", false, ""},
      {"a[b]c", "[", "", false, ""},
      {"Set-Cookie: a=1; path=/", "SET-COOKIE:", ";", true, " a=1"},
      {"Set-Cookie: a=1; path=/", "SET-COOKIE:", ";", false, ""},
      // The shortest piece: the first right marker after the left one.
      {"\"level\":30,\"x\":1}", "level\":", ",", false, "30"},
      {"名字：蓝色", "名字：", "", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, 1, c.ignoreCase), c.expected)
        << "'" << c.text << "' between '" << c.left << "' and '" << c.right << "'";
  }
}

}  // namespace
}  // namespace tarnwick
