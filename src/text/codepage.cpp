/*
 * Chains the platform conversions so that UTF-8 and code page 936 meet in UTF-16, and reassembles
 * the little-endian bytes into code units for ToUtf16.
 */
#include "text/codepage.h"

namespace tarnwick {

Text Utf8ToAnsi(std::string_view text) {
  return WideToMultiByte(MultiByteToWide(text), kCodePageChinese);
}

Text AnsiToUtf8(std::string_view text) {
  return WideToMultiByte(MultiByteToWide(text, kCodePageChinese), kCodePageUtf8);
}

std::u16string ToUtf16(std::string_view text, unsigned codePage) {
  const Bytes wide = MultiByteToWide(text, codePage);
  // The bytes 41 00 00 00 are one unit and the closing zero: 4 / 2 - 1 = 1.
  std::u16string units(wide.size() < 2 ? 0 : wide.size() / 2 - 1, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(wide[2 * i] | (wide[2 * i + 1] << 8));
  }
  return units;
}

}  // namespace tarnwick
