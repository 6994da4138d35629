// Text, byte arrays and the primitive operations on them.
//
// A Text is bytes in code page 936 with no zero byte inside (its value ends at the first
// one); absent and empty are the same value. Characters are one or two bytes, as
// text/characters.h segments them. Positions are 1-based byte positions; a search that
// finds nothing gives -1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters.h"

namespace tarnwick {

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;
using TextArray = std::vector<Text>;

// Texts.
int TextLength(std::string_view text);
Text TextLeft(std::string_view text, int count);
Text TextRight(std::string_view text, int count);
Text TextMid(std::string_view text, int start, int count);
int FindText(std::string_view text, std::string_view search, int start = 1,
             bool ignoreCase = false);
// `count` left out replaces every occurrence.
Text ReplaceText(std::string_view text, std::string_view search, std::string_view replacement = {},
                 std::optional<int> count = std::nullopt, bool caseSensitive = false);
TextArray SplitText(std::string_view text, std::string_view separator = ",");
Text TrimSpaces(std::string_view text);
Text RemoveSpaces(std::string_view text);
Text ToUpperCase(std::string_view text);
Text ToLowerCase(std::string_view text);
int CompareText(std::string_view a, std::string_view b);
Text NewText(int count);
int CharCode(std::string_view text, int start = 1);

template <typename... Parts>
Text ConcatText(const Parts&... parts) {
  Text result;
  result.reserve((std::string_view(parts).size() + ... + 0));
  (result.append(std::string_view(parts)), ...);
  return result;
}

// Byte arrays and conversions.
int BytesLength(std::span<const std::uint8_t> bytes);
Bytes BytesMid(std::span<const std::uint8_t> bytes, int start, int count);
Bytes NewBytes(int count);
bool BytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
Bytes TextToBytes(std::string_view text);
// The bytes before the first zero byte, or all of them.
Text BytesToText(std::span<const std::uint8_t> bytes);
Text BytesToText(std::string_view bytes);
Text NumberToText(int value);
Text NumberToText(double value);
int TextToInteger(std::string_view text);

template <typename... Parts>
Bytes ConcatBytes(const Parts&... parts) {
  Bytes result;
  result.reserve((std::span<const std::uint8_t>(parts).size() + ... + 0));
  (result.insert(result.end(), std::begin(parts), std::end(parts)), ...);
  return result;
}

// Numbers.
double Modulo(double dividend, double divisor);
template <typename... Ints>
std::int32_t BitAnd(std::int32_t first, Ints... rest) {
  return static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(first) & ... & static_cast<std::uint32_t>(rest)));
}
template <typename... Ints>
std::int32_t BitOr(std::int32_t first, Ints... rest) {
  return static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(first) | ... | static_cast<std::uint32_t>(rest)));
}
std::int32_t ShiftLeft(std::int32_t value, int shift);
std::int32_t ShiftRight(std::int32_t value, int shift);
int ToByte(std::int32_t value);

// Arrays: members are addressed 1 to count; an index outside that range ends the program.
int MemberCount(const TextArray& array);
void AppendMember(TextArray& array, std::string_view member);
const Text& Member(const TextArray& array, int index);

// Files and environment (platform files: text_file_win32.cpp / text_file_posix.cpp).
// The whole file up to its first zero byte or 0x1A; empty when it cannot be read.
Text ReadFileText(const Text& path);
// Empty when not set; the name matches without regard to case.
Text ReadEnvironmentVariable(std::string_view name);

}  // namespace tarnwick
