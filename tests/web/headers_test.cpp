/*
 * Checks how a request's header block is completed and normalised, and how a single header line is
 * split and its first letter capitalised. The functions under test take text and return text, so
 * each test walks a table of inputs and exact expected results, byte for byte. The tables share no
 * state and can be extended row by row. Completion may leave a leading line break, which
 * normalisation then has to remove.
 */
#include "web/headers.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr char kAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

TEST(CompleteRequestHeaders, AddsWhatIsMissing) {
  const Text url = "https://riot:p@ss@127.0.0.1:1234/x";
  // The Referer never carries the user part, and with it the password.
  const Text referer = "https://127.0.0.1:1234/x";
  // Missing headers are appended in a fixed order: Accept, Referer, Accept-Language, User-Agent,
  // then Content-Type for POST alone. Each is preceded by a line break even when the block is
  // empty, hence the leading "\r\n". A header counts as present if its name followed by ": "
  // occurs in any letter case, even inside a longer name: "X-Accept: 1" suppresses Accept, while
  // "Accept-Encoding: " does not.
  struct Case {
    const char* name;
    Text headers;
    HttpMethod method;
    Text expected;
  } const cases[] = {
      {"empty GET", "", HttpMethod::kGet,
       ConcatText("\r\nAccept: */*\r\nReferer: ", referer, "\r\nAccept-Language: zh-cn\r\n",
                  kAgent)},
      {"authorization first", "Authorization: Basic eA==", HttpMethod::kGet,
       ConcatText("Authorization: Basic eA==\r\nAccept: */*\r\nReferer: ", referer,
                  "\r\nAccept-Language: zh-cn\r\n", kAgent)},
      {"POST gains content type", "", HttpMethod::kPost,
       ConcatText("\r\nAccept: */*\r\nReferer: ", referer, "\r\nAccept-Language: zh-cn\r\n", kAgent,
                  "\r\nContent-Type: application/x-www-form-urlencoded")},
      {"content type in any case",
       "content-TYPE: a\r\naccept: b\r\nreferer: c\r\n"
       "accept-language: d\r\nuser-agent: e",
       HttpMethod::kPost,
       "content-TYPE: a\r\naccept: b\r\nreferer: c\r\naccept-language: d\r\nuser-agent: e"},
      {"content type only for POST",
       "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\n"
       "User-Agent: u",
       HttpMethod::kPut, "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\nUser-Agent: u"},
      {"Accept-Encoding is not Accept",
       "Accept-Encoding: gzip, deflate\r\nReferer: r\r\n"
       "Accept-Language: l\r\nUser-Agent: u",
       HttpMethod::kGet,
       "Accept-Encoding: gzip, deflate\r\nReferer: r\r\n"
       "Accept-Language: l\r\nUser-Agent: u\r\nAccept: */*"},
      {"X-Accept counts as Accept",
       "X-Accept: 1\r\nReferer: r\r\nAccept-Language: l\r\n"
       "User-Agent: u",
       HttpMethod::kGet, "X-Accept: 1\r\nReferer: r\r\nAccept-Language: l\r\nUser-Agent: u"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompleteRequestHeaders(c.headers, url, c.method), c.expected) << c.name;
  }
}

TEST(NormalizeHeaderBlock, Table) {
  // Lines end at "\r\n" only, and a line without ": " is dropped, so "a\r\nb:c\r\n" yields
  // nothing. The first ": " ends the name; the value keeps later ones. In the name, the first
  // letter and each letter after a dash are capitalised. Double-byte characters are stepped over
  // as pairs, but 0x80 is a single byte: taken as the start of a pair it would swallow the dash,
  // and "a" would stay lower case.
  struct Case {
    const char* name;
    Text block;
    Text expected;
  } const cases[] = {
      {"completed block loses its leading break", "\r\nAccept: */*\r\nReferer: u",
       "Accept: */*\r\nReferer: u"},
      {"names capitalised, empty line gone", "host: 127.0.0.1:80\r\n\r\nx-requested-with: abc",
       "Host: 127.0.0.1:80\r\nX-Requested-With: abc"},
      {"later letters keep their case", "accept-LANGUAGE: zh", "Accept-LANGUAGE: zh"},
      {"no separator", "Accept:x", ""},
      {"only lines without separator", "a\r\nb:c\r\n", ""},
      {"empty value keeps its space", "Accept: ", "Accept: "},
      {"empty name", ": v", ": v"},
      {"name untrimmed", " accept: v", " accept: v"},
      {"value holding ': ' kept whole", "x-note: a: b: c", "X-Note: a: b: c"},
      {"value ending with ': ' kept", "a: b: ", "A: b: "},
      {"dashes kept as written", "x--y-: v\r\n-z: w", "X--Y-: v\r\n-Z: w"},
      {"double-byte name", "\xD6\xD0-a: v", "\xD6\xD0-A: v"},
      {"0x80 stands alone: the dash after it is seen", "\x80-a: v", "\x80-A: v"},
      {"lone CR and LF are not breaks", "a: 1\rb: 2\nc: 3", "A: 1\rb: 2\nc: 3"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeHeaderBlock(c.block), c.expected) << c.name;
}

TEST(HeaderLine, NameAndValue) {
  struct Case {
    Text line;
    Text name;
    Text value;
  } const cases[] = {
      {"Host: 127.0.0.1:2999", "Host", "127.0.0.1:2999"},
      {"  Accept :  */*  ", "Accept", "*/*"},
      {"no colon", "", ""},
      {"", "", ""},
      {":", "", ""},
      {"x-a:b", "x-a", "b"},
      {"\xD6\xD0: \xD6\xD0", "\xD6\xD0", "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderLineName(c.line), c.name) << c.line;
    EXPECT_EQ(HeaderLineValue(c.line), c.value) << c.line;
  }
}

TEST(CapitalizeFirst, OnlyAnAsciiLowerCaseFirstByteChanges) {
  struct Case {
    Text text;
    Text expected;
  } const cases[] = {
      {"accept", "Accept"},      {"Accept", "Accept"}, {" a", " a"}, {"1a", "1a"}, {"", ""},
      {"\xD6\xD0x", "\xD6\xD0x"}};
  for (const Case& c : cases) EXPECT_EQ(CapitalizeFirst(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tarnwick
