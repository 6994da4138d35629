// The character model of code page 936, as the system's own conversion segments it: a lead
// byte 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE is one character; every
// other byte is a character on its own: 0x00-0x7F, 0x80 (the euro sign), 0xFF, a lead byte
// before a byte that cannot trail it, and a lead byte at the end. Everything that steps
// through characters goes through this file, so no other code knows the rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarnwick {

// The bytes of the character that begins at `offset` (below text.size()): 1 or 2.
inline std::size_t CharacterWidth(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x81 || lead == 0xFF || offset + 1 >= text.size()) return 1;
  const auto trail = static_cast<unsigned char>(text[offset + 1]);
  return static_cast<unsigned>(trail - 0x40) <= 0xFE - 0x40 && trail != 0x7F ? 2 : 1;
}

// The first character boundary at or past `target`, stepping from the boundary `from`.
// Eight bytes that are all ASCII, or all 0x81-0xFE (four whole pairs, since each of those
// bytes leads and trails), are crossed at once.
inline std::size_t BoundaryAtOrAfter(std::string_view text, std::size_t from, std::size_t target) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighBits) != 0; };
  std::size_t offset = from;
  while (offset + 8 <= target) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + offset, sizeof word);
    const std::uint64_t high = word & kHighBits;
    const bool ascii = high == 0;
    const bool pairs = high == kHighBits && !hasZeroByte(word ^ kHighBits) && !hasZeroByte(~word);
    if (!ascii && !pairs) break;
    offset += 8;
  }
  while (offset < target) offset += CharacterWidth(text, offset);
  return offset;
}

}  // namespace tarnwick
