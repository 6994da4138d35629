// Whether bytes are well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

inline bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t cp = lead, least = 0;
    if (lead >= 0x80) {
      // Bytes 0x80 to 0xBF only continue a sequence, and C0 and C1 could start only overlong
      // forms, so none of them is accepted as a lead.
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, least = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, least = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, least = 0x10000;
      } else {
        return false;
      }
      // Checked before the trail bytes are read, so a sequence cut off by the end is refused
      // without reading past it.
      if (i + length > text.size()) return false;
      for (std::size_t k = 1; k < length; ++k) {
        const auto trail = static_cast<unsigned char>(text[i + k]);
        if ((trail & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (trail & 0x3F);
      }
      // E0 80 AF decodes to 0x2F, below the 0x800 three bytes must reach; ED A0 80 gives the
      // surrogate 0xD800.
      if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace tarnwick
