#include "text/menu_text.h"

namespace tarnwick {

std::string MenuItemText(std::string_view utf8, std::size_t maxCharacters) {
  std::string text;
  text.reserve(utf8.size());
  std::size_t characters = 0;
  for (const char c : utf8) {
    const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts && ++characters > maxCharacters) {
      text += "\xE2\x80\xA6";  // U+2026, the ellipsis
      break;
    }
    if (c == '&') {
      text += "&&";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      text += ' ';
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace tarnwick
