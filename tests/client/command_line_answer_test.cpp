#include "client/command_line_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::uint64_t kLow = 0x00A01000;           // a 32-bit caller's buffer
constexpr std::uint64_t kHigh = 0x000001F4A0C81000;  // a 64-bit caller's, above 4 GiB
const std::u16string kLine =
    u"\"C:\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClientUx.exe\" \"--app-port=50123\"";

// An answer as the query writes it: the header's fields, then `text` at `textAt`; `size`
// bytes in all when given, else up to the text's end.
struct Answer {
  std::uint16_t length = 0;
  std::uint16_t maximum = 0;
  std::uint32_t at4 = 0;  // the 32-bit layout's pointer, or the 64-bit one's padding
  std::uint64_t at8 = 0;  // the 64-bit layout's pointer, or the start of a 32-bit one's text
  std::u16string text;
  std::size_t textAt = 0;
  std::size_t size = 0;

  std::vector<unsigned char> Bytes() const {
    const std::size_t end = size != 0 ? size : textAt + text.size() * 2;
    std::vector<unsigned char> bytes(std::max<std::size_t>({end, textAt + text.size() * 2, 16}));
    std::memcpy(bytes.data() + 8, &at8, sizeof at8);
    std::memcpy(bytes.data() + textAt, text.data(), text.size() * 2);
    std::memcpy(bytes.data(), &length, sizeof length);
    std::memcpy(bytes.data() + 2, &maximum, sizeof maximum);
    std::memcpy(bytes.data() + 4, &at4, sizeof at4);
    bytes.resize(end);
    return bytes;
  }
};

std::uint16_t BytesOf(const std::u16string& text) {
  return static_cast<std::uint16_t>(text.size() * 2);
}

// The 32-bit layout, its text right after the header.
Answer Layout32(std::uint64_t buffer, const std::u16string& text) {
  Answer answer{.length = BytesOf(text),
                .maximum = static_cast<std::uint16_t>(BytesOf(text) + 2),
                .at4 = static_cast<std::uint32_t>(buffer + kAnswerHeader32),
                .text = text + u'\0',
                .textAt = kAnswerHeader32};
  std::memcpy(&answer.at8, answer.text.data(), std::min<std::size_t>(8, answer.text.size() * 2));
  return answer;
}

// The 64-bit layout, its padding zero.
Answer Layout64(std::uint64_t buffer, const std::u16string& text) {
  return {.length = BytesOf(text),
          .maximum = static_cast<std::uint16_t>(BytesOf(text) + 2),
          .at8 = buffer + kAnswerHeader64,
          .text = text + u'\0',
          .textAt = kAnswerHeader64};
}

// A header alone, of length 0, cut to `size` bytes.
Answer Bare(std::uint32_t at4, std::uint64_t at8, std::size_t size) {
  Answer answer;
  answer.at4 = at4;
  answer.at8 = at8;
  answer.size = size;
  return answer;
}

template <typename Change>
Answer With(Answer answer, Change change) {
  change(answer);
  return answer;
}

TEST(CommandLineFromAnswer, EitherLayoutAndNoHostileOne) {
  struct Case {
    const char* name;
    Answer answer;
    std::uint64_t buffer;
    std::size_t callerPointerBytes;
    std::optional<std::u16string> line;
  } const cases[] = {
      {"32-bit layout, 32-bit caller", Layout32(kLow, kLine), kLow, 4, kLine},
      {"64-bit layout, 32-bit caller", Layout64(kLow, kLine), kLow, 4, kLine},
      {"64-bit layout, 64-bit caller", Layout64(kHigh, kLine), kHigh, 8, kLine},
      {"a 64-bit caller gets its own layout only", Layout32(kLow, kLine), kLow, 8, std::nullopt},
      {"padding that points nowhere: the 64-bit pointer",
       With(Layout64(kLow, kLine), [](Answer& a) { a.at4 = 0xDEADBEEF; }), kLow, 4, kLine},
      {"padding that points into the header: the 64-bit pointer",
       With(Layout64(kLow, kLine), [](Answer& a) { a.at4 = kLow + 2; }), kLow, 4, kLine},
      {"an empty line is a line", Layout64(kLow, u""), kLow, 4, u""},
      {"the text ends where the answer does",
       With(Layout32(kLow, kLine), [](Answer& a) { a.text.pop_back(); }), kLow, 4, kLine},
      {"the text one unit past the answer",
       With(Layout32(kLow, kLine),
            [](Answer& a) {
              a.text.pop_back();
              a.length += 2;
            }),
       kLow, 4, std::nullopt},
      {"an odd length", With(Layout64(kLow, kLine), [](Answer& a) { a.length -= 1; }), kLow, 4,
       std::nullopt},
      {"the largest length in a small answer",
       With(Layout64(kLow, kLine), [](Answer& a) { a.length = 0xFFFE; }), kLow, 4, std::nullopt},
      {"a pointer before the buffer",
       With(Layout64(kHigh, kLine), [](Answer& a) { a.at8 = kHigh - 2; }), kHigh, 8, std::nullopt},
      {"a pointer into the header",
       With(Layout64(kHigh, kLine), [](Answer& a) { a.at8 = kHigh + 8; }), kHigh, 8, std::nullopt},
      {"a pointer past the answer",
       With(Layout64(kHigh, u""), [](Answer& a) { a.at8 = kHigh + 16 + 4; }), kHigh, 8,
       std::nullopt},
      {"a pointer that would wrap the address space",
       With(Layout64(kHigh, kLine), [](Answer& a) { a.at8 = ~std::uint64_t{0}; }), kHigh, 8,
       std::nullopt},
      {"a buffer at the top of the address space", Layout64(~std::uint64_t{0} - 4095, kLine),
       ~std::uint64_t{0} - 4095, 8, kLine},
      {"a length that reaches past the answer from a later pointer",
       With(Layout64(kHigh, kLine),
            [](Answer& a) {
              a.at8 += 4;
              a.length = BytesOf(kLine);
            }),
       kHigh, 8, std::nullopt},
      {"shorter than the 32-bit header", Bare(kLow + 8, 0, 7), kLow, 4, std::nullopt},
      {"a 32-bit header and nothing else", Bare(kLow + 8, 0, 8), kLow, 4, u""},
      {"shorter than the 64-bit header", Bare(0, kHigh + 16, 15), kHigh, 8, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> bytes = c.answer.Bytes();
    const std::optional<std::u16string> line =
        CommandLineFromAnswer(bytes, c.buffer, c.callerPointerBytes);
    ASSERT_EQ(line.has_value(), c.line.has_value());
    if (line) {
      EXPECT_TRUE(*line == *c.line);
    }
  }
}

// Only the bytes the query wrote are the answer: a text whose end lies beyond them is not
// taken, whatever the buffer held there before.
TEST(CommandLineFromAnswer, OnlyTheWrittenBytesCount) {
  const std::vector<unsigned char> bytes = Layout64(kLow, kLine).Bytes();
  const std::span<const unsigned char> written(bytes.data(), kAnswerHeader64 + kLine.size());
  EXPECT_FALSE(CommandLineFromAnswer(written, kLow, 4));
  EXPECT_TRUE(CommandLineFromAnswer(bytes, kLow, 4));
}

}  // namespace
}  // namespace tarnwick
