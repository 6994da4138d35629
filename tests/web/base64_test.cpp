#include "web/base64.h"

#include <gtest/gtest.h>

#include <random>

namespace tarnwick {
namespace {

// An independent encoder: one bit at a time, six bits per character.
Text ReferenceBase64(const Bytes& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Text out;
  int bits = 0;
  int value = 0;
  for (std::size_t bit = 0; bit < data.size() * 8; ++bit) {
    value = value << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    if (++bits == 6) {
      out += kAlphabet[value];
      bits = value = 0;
    }
  }
  if (bits > 0) out += kAlphabet[value << (6 - bits)];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

TEST(EncodeBase64, Rfc4648Vectors) {
  struct Case {
    Text input;
    Text expected;
  } const cases[] = {{"", ""},
                     {"f", "Zg=="},
                     {"fo", "Zm8="},
                     {"foo", "Zm9v"},
                     {"foob", "Zm9vYg=="},
                     {"fooba", "Zm9vYmE="},
                     {"foobar", "Zm9vYmFy"},
                     {"riot:p@ss:w", "cmlvdDpwQHNzOnc="}};
  for (const Case& c : cases) EXPECT_EQ(EncodeBase64(TextToBytes(c.input)), c.expected) << c.input;
}

TEST(EncodeBase64, MatchesIndependentEncoderForEveryShortLength) {
  std::mt19937 random(4648);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length = 0; length <= 64; ++length) {
    for (int round = 0; round < 20; ++round) {
      Bytes data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(round == 0 ? 0x80 + length : byte(random));
      EXPECT_EQ(EncodeBase64(data), ReferenceBase64(data)) << "length " << length;
    }
  }
  EXPECT_EQ(EncodeBase64(Bytes{0xFF, 0xFE, 0xFD}), "//79");
}

}  // namespace
}  // namespace tarnwick
