// Code page conversion through UTF-16. UTF-16 is held as Bytes: little-endian code units
// ending with one zero unit.
#pragma once

#include "text/text.h"

namespace tarnwick {

inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageChinese = 936;
inline constexpr unsigned kCodePageAnsi = 0;

// Invalid input never fails: it becomes the platform's replacement character.
Bytes MultiByteToWide(std::string_view text, unsigned codePage = kCodePageUtf8);
// Characters the target lacks become its default character ("?" for 936).
Text WideToMultiByte(std::span<const std::uint8_t> wide, unsigned codePage = kCodePageAnsi);
// UTF-8 to code page 936, whatever the system's ANSI code page is, and back.
Text Utf8ToAnsi(std::string_view text);
Text AnsiToUtf8(std::string_view text);
// What MultiByteToWide gives, as code units without the closing zero.
std::u16string ToUtf16(std::string_view text, unsigned codePage = kCodePageUtf8);

}  // namespace tarnwick
