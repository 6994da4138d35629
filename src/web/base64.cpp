/*
 * Turns bytes into Base64 text, taking groups of three bytes through a pair table built at compile
 * time and finishing the last one or two bytes from the alphabet directly.
 */
#include "web/base64.h"

#include <array>

namespace tarnwick {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: half the table look-ups of one per 6 bits.
constexpr auto kPairs = [] {
  std::array<char, 4096 * 2> pairs{};
  for (int i = 0; i < 4096; ++i) {
    pairs[i * 2] = kAlphabet[i >> 6];
    pairs[i * 2 + 1] = kAlphabet[i & 63];
  }
  return pairs;
}();

}  // namespace

Text EncodeBase64(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  if (n == 0) return {};
  Text out(((n + 2) / 3) * 4, '\0');
  char* o = out.data();
  const std::uint8_t* in = data.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    // The bytes 4D 61 6E make 0x4D616E, whose halves 0x4D6 and 0x16E pick "TW" and "Fu".
    const std::uint32_t group =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | std::uint32_t{in[i + 2]};
    const char* high = &kPairs[(group >> 12) * 2];
    const char* low = &kPairs[(group & 0xFFF) * 2];
    o[0] = high[0];
    o[1] = high[1];
    o[2] = low[0];
    o[3] = low[1];
  }
  if (const std::size_t rest = n - i; rest > 0) {
    const std::uint32_t b0 = in[i];
    // A missing second byte counts as zero, which fills the low bits of the second character: 4D
    // alone gives "TQ==".
    const std::uint32_t b1 = rest == 2 ? in[i + 1] : 0;
    o[0] = kAlphabet[b0 >> 2];
    o[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    o[2] = rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    o[3] = '=';
  }
  return out;
}

}  // namespace tarnwick
