#include "text/text.h"

#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tarnwick {
namespace {

// Double-byte characters of code page 936 used below, spelled as bytes so the tables show
// exactly what is tested: 中 is D6 D0, 啊 is B0 A1, and 蓝 is C0 B6. The second byte of
// D6 D0 is no ASCII byte, but the second byte of "\xB1\x61" is 'a'.
constexpr char kZhong[] = "\xD6\xD0";
constexpr char kLeadThenA[] = "\xB1\x61";  // 眀-like pair whose second byte is 'a'
constexpr char kFullSpace[] = "\xA1\xA1";

// How code page 936 text falls into characters: the widths from the first byte on.
struct SegmentCase {
  const char* name;
  std::string text;
  std::vector<std::size_t> widths;
  bool leadBeforeNonTrail = false;
};
const SegmentCase kSegmentCases[] = {
    {"ascii", "a\"", {1, 1}},
    {"pair", "\xD6\xD0", {2}},
    {"0x80, the euro sign, stands alone", "\x80\"", {1, 1}},
    {"0xFF stands alone", "\xFF\"", {1, 1}},
    {"0x80 before a pair", "\x80\xD6\xD0", {1, 2}},
    {"lead before a quote", "\x81\"", {1, 1}, true},
    {"lead before 0x3F", "\x81\x3F", {1, 1}, true},
    {"lead before 0x7F", "\x81\x7F", {1, 1}, true},
    {"lead before 0xFF", "\x81\xFF", {1, 1}, true},
    {"lowest trail 0x40", "\x81\x40", {2}},
    {"trail 0x80", "\x81\x80", {2}},
    {"highest pair FE FE", "\xFE\xFE", {2}},
    {"trail 0x5C, the backslash", "\x95\x5C\\", {2, 1}},
    {"lead at the end", "a\x81", {1, 1}},
    {"leads in a row", "\x81\x81\x81", {2, 1}},
};

TEST(CharacterWidth, SegmentsAsTheSystemDoes) {
  for (const auto& c : kSegmentCases) {
    std::vector<std::size_t> widths;
    for (std::size_t i = 0; i < c.text.size(); i += widths.back()) {
      widths.push_back(CharacterWidth(c.text, i));
    }
    EXPECT_EQ(widths, c.widths) << c.name;
  }
}

// The system's conversion reads the same characters: converted one by one, they give what
// the whole text gives. Cases with a lead byte before a byte that cannot trail it are left
// out: Wine's conversion takes such a lead byte and any byte after it as one unknown
// character, which only changes what malformed text converts to.
TEST(CharacterWidth, AgreesWithTheConversion) {
  for (const auto& c : kSegmentCases) {
    if (c.leadBeforeNonTrail) continue;
    std::u16string pieces;
    for (std::size_t i = 0, k = 0; i < c.text.size(); i += c.widths[k++]) {
      pieces += ToUtf16(c.text.substr(i, c.widths[k]), kCodePageChinese);
    }
    EXPECT_EQ(ToUtf16(c.text, kCodePageChinese), pieces) << c.name;
  }
}

TEST(TextCounts, LeftRightMid) {
  struct Case {
    const char* op;
    int start;
    int count;
    const char* expected;
  } const cases[] = {
      {"left", 0, 5, "abc"}, {"left", 0, 0, ""},     {"left", 0, -1, ""}, {"left", 0, 2, "ab"},
      {"right", 0, 2, "bc"}, {"right", 0, 9, "abc"}, {"right", 0, 0, ""}, {"mid", 0, 2, ""},
      {"mid", 3, 10, "c"},   {"mid", 4, 1, ""},      {"mid", 1, 0, ""},   {"mid", 2, 1, "b"},
      {"mid", -1, 5, ""},
  };
  for (const auto& c : cases) {
    const std::string op = c.op;
    const Text got = op == "left"    ? TextLeft("abc", c.count)
                     : op == "right" ? TextRight("abc", c.count)
                                     : TextMid("abc", c.start, c.count);
    EXPECT_EQ(got, c.expected) << op << " start " << c.start << " count " << c.count;
  }
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength(kZhong), 2);
}

TEST(FindText, Table) {
  struct Case {
    std::string text;
    std::string search;
    int start;
    bool ignoreCase;
    int expected;
  } const cases[] = {
      {"a:b", ":", 1, false, 2},
      {"a:b", ":", 0, false, 2},
      {"a:b", ":", 3, false, -1},
      {"abc", "", 2, false, 1},
      {"abc", "", 4, false, -1},
      {"", "x", 1, false, -1},
      {"", "", 1, false, -1},
      {"Referer: x", "REFERER:", 1, true, 1},
      {"Referer: x", "REFERER:", 1, false, -1},
      {"abcabc", "c", 4, false, 6},
      // A byte that occurs only as the second byte of a pair is not found...
      {std::string(kLeadThenA) + "b", "a", 1, false, -1},
      {std::string(kLeadThenA) + "b", "A", 1, true, -1},
      // ...but a start on that second byte is used as it is.
      {std::string(kLeadThenA) + "b", "ab", 2, false, 2},
      {std::string(kZhong) + "x" + kZhong, kZhong, 2, false, 4},
      // Long ASCII runs before the match take the fast path.
      {std::string(100, 'x') + kLeadThenA + "a", "a", 1, false, 103},
      {"only a lead byte at the end \xB0", "\xB0", 1, false, 29},
      {"ab", "abc", 1, false, -1},
      {"[\xC0\xB6]", "\xB6]", 1, false, -1},
      // 0x80 and 0xFF stand alone: the byte after them begins a character.
      {"\x80\"", "\"", 1, false, 2},
      {"\xFF\"", "\"", 1, false, 2},
      {"\x81\"", "\"", 1, false, 2},
      // The eight-byte walk crosses whole pairs only: 0x80 or 0xFF in a high word moves
      // every later boundary by one.
      {"\x80\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6]", "\xB6]", 1, false, -1},
      {"\xFF\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6]", "\xB6]", 1, false, -1},
      {"\x80\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6]", "\xC0\xB6]", 1, false, 8},
      {"\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6\xC0\xB6]", "\xB6]", 1, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(c.text, c.search, c.start, c.ignoreCase), c.expected)
        << "'" << c.text << "' / '" << c.search << "' from " << c.start;
  }
}

TEST(ReplaceText, Table) {
  struct Case {
    std::string text;
    std::string search;
    std::string replacement;
    std::optional<int> count;
    bool caseSensitive;
    std::string expected;
  } const cases[] = {
      {"x-x", "x", "y", 1, true, "y-x"},
      {"x-X", "x", "y", std::nullopt, false, "y-y"},
      {"x-X", "x", "y", std::nullopt, true, "y-X"},
      {"aaa", "aa", "b", std::nullopt, true, "ba"},
      {"abc", "", "y", std::nullopt, true, "abc"},
      {"", "a", "y", std::nullopt, true, ""},
      {"abab", "b", "", std::nullopt, true, "aa"},
      {"abab", "b", "zz", 0, true, "abab"},
      {"a:a:a", ":", "::", 2, true, "a::a::a"},
      {std::string(kLeadThenA) + "a", "a", "!", std::nullopt, true, std::string(kLeadThenA) + "!"},
      {"C:\\LeagueClient\\LeagueClient.exe", "LeagueClient.exe", "lockfile", std::nullopt, true,
       "C:\\LeagueClient\\lockfile"},
      {"C:\\leagueclient.exe", "LeagueClient.exe", "lockfile", std::nullopt, true,
       "C:\\leagueclient.exe"},
      {"tail lead \xB0", "x", "y", std::nullopt, true, "tail lead \xB0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceText(c.text, c.search, c.replacement, c.count, c.caseSensitive), c.expected)
        << "'" << c.text << "' replacing '" << c.search << "'";
  }
}

TEST(SplitText, Table) {
  struct Case {
    std::string text;
    std::string separator;
    TextArray expected;
  } const cases[] = {
      {"a:b:", ":", {"a", "b"}},
      {":a", ":", {"", "a"}},
      {"a::b", ":", {"a", "", "b"}},
      {":", ":", {""}},
      {"", ":", {}},
      {"abc", ":", {"abc"}},
      {"abc", "", {"abc"}},
      {"a; b; c", "; ", {"a", "b", "c"}},
      {std::string("x") + kLeadThenA + "a", "a", {std::string("x") + kLeadThenA}},
      {"LeagueClient:1234:50123:pw-_x:https\r\n",
       ":",
       {"LeagueClient", "1234", "50123", "pw-_x", "https\r\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitText(c.text, c.separator), c.expected) << "'" << c.text << "'";
  }
}

TEST(Spaces, TrimAndRemove) {
  const std::string fw = kFullSpace;
  struct Case {
    std::string text;
    std::string trimmed;
    std::string removed;
  } const cases[] = {
      {"  a b  ", "a b", "ab"},
      {"\ta ", "\ta", "\ta"},
      {fw + "a" + fw, "a", "a"},
      {fw + " " + fw, "", ""},
      {"", "", ""},
      {"a\r\n", "a\r\n", "a\r\n"},
      // A1 A1 only counts as a space where a character begins.
      {std::string("\xB0\xA1") + fw, "\xB0\xA1", "\xB0\xA1"},
      // A lead byte before a space stands alone, and the space is one.
      {"\xB0\xA1\xA1 ", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {std::string(kZhong) + " " + kZhong, std::string(kZhong) + " " + kZhong,
       std::string(kZhong) + kZhong},
      {"a \xB0", "a \xB0", "a\xB0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimSpaces(c.text), c.trimmed) << "'" << c.text << "'";
    EXPECT_EQ(RemoveSpaces(c.text), c.removed) << "'" << c.text << "'";
  }
}

TEST(Case, AsciiOnlyAndPairsWhole) {
  const std::string mixed = std::string("aZ") + kLeadThenA + "\xC1\x5A";
  EXPECT_EQ(ToUpperCase(mixed), std::string("AZ") + kLeadThenA + "\xC1\x5A");
  EXPECT_EQ(ToLowerCase(mixed), std::string("az") + kLeadThenA + "\xC1\x5A");
  EXPECT_EQ(ToLowerCase("LeagueClient.EXE"), "leagueclient.exe");
}

TEST(CompareAndConcat, Basics) {
  EXPECT_EQ(CompareText("", std::string()), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  EXPECT_GT(CompareText("\x80", "a"), 0);  // bytes compare unsigned
  EXPECT_LT(CompareText("A", "a"), 0);
  EXPECT_EQ(ConcatText("a", std::string("b"), std::string_view("c"), ""), "abc");
  EXPECT_EQ(NewText(3), "   ");
  EXPECT_EQ(NewText(-2), "");
  EXPECT_EQ(CharCode("="), 61);
  EXPECT_EQ(CharCode("\xD6"), -42);
  EXPECT_EQ(CharCode("a", 2), 0);
  EXPECT_EQ(CharCode("a", 0), 0);
}

TEST(BytesOps, MidEqualConvert) {
  const Bytes abc = TextToBytes("abc");
  EXPECT_EQ(BytesMid(abc, 0, 2), TextToBytes("ab"));
  EXPECT_EQ(BytesMid(abc, 3, 9), TextToBytes("c"));
  EXPECT_EQ(BytesMid(abc, 9, 2), Bytes());
  EXPECT_EQ(BytesMid(abc, 2, -1), Bytes());
  EXPECT_EQ(NewBytes(2), Bytes({0, 0}));
  EXPECT_EQ(NewBytes(0), Bytes());
  EXPECT_EQ(ConcatBytes(abc, Bytes{}, Bytes{0}), Bytes({'a', 'b', 'c', 0}));
  EXPECT_TRUE(BytesEqual(Bytes{}, Bytes{}));
  EXPECT_FALSE(BytesEqual(abc, TextToBytes("abd")));
  EXPECT_EQ(BytesToText(Bytes{0x61, 0x00, 0x62}), "a");
  EXPECT_EQ(BytesToText(Bytes{}), "");
  EXPECT_EQ(TextToBytes(""), Bytes());
  EXPECT_EQ(BytesLength(abc), 3);
}

TEST(Numbers, FormatAndParse) {
  EXPECT_EQ(NumberToText(-42), "-42");
  EXPECT_EQ(NumberToText(5.0), "5");
  EXPECT_EQ(NumberToText(0.1), "0.1");
  EXPECT_EQ(NumberToText(1e20), "1e+20");
  EXPECT_EQ(NumberToText(1.0 / 3.0), "0.3333333333333");

  struct Case {
    std::string text;
    int expected;
  } const cases[] = {
      {" 42abc", 42},
      {"abc", 0},
      {"", 0},
      {"\xA3\xB1\xA3\xB2", 12},          // full-width 1 2
      {"\xA1\xA1\xA3\xAD\xA3\xB7", -7},  // full-width space, minus, 7
      {"\t\n+8", 8},
      {"- 8", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},  // wraps in 32 bits
      {"4294967297", 1},
      {"12\xD6\xD0"
       "3",
       12},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInteger(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Numbers, BitsAndModulo) {
  EXPECT_EQ(Modulo(-7, 3), -1);
  EXPECT_EQ(Modulo(7, 3), 1);
  EXPECT_EQ(BitAnd(0xFF, 0x0F, 0x3), 0x3);
  EXPECT_EQ(BitOr(1, 2, 4), 7);
  EXPECT_EQ(ShiftLeft(1, 31), INT32_MIN);
  EXPECT_EQ(ShiftRight(-8, 1), -4);
  EXPECT_EQ(ShiftRight(INT32_MIN, 31), -1);
  EXPECT_EQ(ToByte(-1), 255);
  EXPECT_EQ(ToByte(0x1234), 0x34);
}

TEST(Arrays, AppendAndIndex) {
  TextArray array;
  EXPECT_EQ(MemberCount(array), 0);
  AppendMember(array, "a");
  AppendMember(array, "");
  EXPECT_EQ(MemberCount(array), 2);
  EXPECT_EQ(Member(array, 1), "a");
  EXPECT_EQ(Member(array, 2), "");
  EXPECT_DEATH(Member(array, 3), "");
}

class ReadFileTextTest : public ::testing::Test {
 protected:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("tarnwick-text-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Text Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST_F(ReadFileTextTest, StopsAtZeroOr1AAndFailsQuietly) {
  EXPECT_EQ(ReadFileText(Write("plain", "a:b\r\nc")), "a:b\r\nc");
  EXPECT_EQ(ReadFileText(Write("eof", std::string("ab\x1A"
                                                  "cd"))),
            "ab");
  EXPECT_EQ(ReadFileText(Write("zero", std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(ReadFileText(Write("empty", "")), "");
  EXPECT_EQ(ReadFileText((dir_ / "missing").string()), "");
  EXPECT_EQ(ReadFileText(dir_.string()), "");
  EXPECT_EQ(ReadFileText(""), "");
}

TEST(Environment, NameWithoutRegardToCase) {
#ifdef _WIN32
  _putenv("TARNWICK_TEST_VAR=v1");
#else
  setenv("TARNWICK_TEST_VAR", "v1", 1);
#endif
  EXPECT_EQ(ReadEnvironmentVariable("tarnwick_test_var"), "v1");
  EXPECT_EQ(ReadEnvironmentVariable("TARNWICK_TEST_VAR"), "v1");
  EXPECT_EQ(ReadEnvironmentVariable("TARNWICK_NOT_SET_ANYWHERE"), "");
  EXPECT_EQ(ReadEnvironmentVariable(""), "");
}

}  // namespace
}  // namespace tarnwick
