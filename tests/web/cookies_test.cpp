#include "web/cookies.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(MergeCookies, Table) {
  struct Case {
    const char* name;
    Text sent;
    Text received;
    Text merged;
    Text receivedAfter;
  } const cases[] = {
      {"received override, sent carried", "a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3;c=4"},
      {"received deletion drops the name", "a=1", "a=deleted", "", "a=deleted"},
      {"sent deletion dropped", "sid=deleted", "", "", ""},
      {"both empty", "", "", "", ""},
      {"spaces inside values vanish", "a=two words", "", "a=twowords", ""},
      {"full-width space vanishes", "a=x\xA1\xA1y", "", "a=xy", ""},
      {"same name, two values kept", "", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
      {"identical entries once", "", "a=1; a=1", "a=1", "a=1;a=1"},
      {"first of two sent with one name", "a=1; a=2", "", "a=1", ""},
      {"empty entry survives", "", "a=1;;b=2", "a=1; ; b=2", "a=1;;b=2"},
      {"entry without equals is its own name", "flag; a=1", "flag", "flag; a=1", "flag"},
      {"'=deleted' alone is deleted", "=deleted; x=1", "", "x=1", ""},
      {"shorter than the mark", "deleted", "", "deleted", ""},
      {"names compare with case", "A=1", "a=2", "a=2; A=1", "a=2"},
  };
  for (const Case& c : cases) {
    Text sent = c.sent;
    Text received = c.received;
    EXPECT_EQ(MergeCookies(sent, received), c.merged) << c.name;
    EXPECT_EQ(sent, c.merged) << c.name;
    EXPECT_EQ(received, c.receivedAfter) << c.name;
  }
}

TEST(CookieHelpers, NameAndLookup) {
  EXPECT_EQ(CookieName(" a = 1"), "a");
  EXPECT_EQ(CookieName(" flag "), "flag");
  EXPECT_EQ(CookieName("=v"), "");
  const TextArray list = {"a=1", "b"};
  EXPECT_TRUE(CookieListContains(list, "b"));
  EXPECT_FALSE(CookieListContains(list, "c"));
  EXPECT_FALSE(CookieListContains({}, ""));
  EXPECT_EQ(IndexOfText({"x", "y", "y"}, "y"), 2);
  EXPECT_EQ(IndexOfText({"x"}, "X"), -1);
  EXPECT_EQ(IndexOfText({}, ""), -1);
}

TEST(SplitUnique, Table) {
  struct Case {
    Text text;
    Text separator;
    bool bySeparator;
    Text expected;
  } const cases[] = {
      {"abca", ",", false, "a,b,c"},
      {"a; b; a; c", "; ", true, "a; b; c"},
      {"", "; ", true, ""},
      {"\xD6\xD0\xD6\xD0x", "", false, "\xD6\xD0x"},
      {"a\r\na\r", "|", false, "a|\r\n|\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitUnique(c.text, c.separator, c.bySeparator), c.expected) << c.text;
  }
}

TEST(SplitIntoCharacters, Table) {
  struct Case {
    const char* name;
    Text text;
    TextArray expected;
  } const cases[] = {
      {"CR LF is one", "a\r\nb", {"a", "\r\n", "b"}},
      {"lone CR", "a\rb", {"a", "\r", "b"}},
      {"double-byte pair", "\xD6\xD0", {"\xD6\xD0"}},
      {"lone lead byte at the end", "a\xD6", {"a", "\xD6"}},
      {"0x80 is a single byte", "\x80x", {"\x80", "x"}},
      {"0x81 leads a pair", "\x81x", {"\x81x"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    TextArray out = {"stale"};
    EXPECT_EQ(SplitIntoCharacters(c.text, out), static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick
