// What every text for a tooltip must be, whatever the client sent: UTF-8 within its bound, with
// no control character but the CR LF that breaks its lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "actions/valid_utf8.h"
#include "check.h"

namespace tarnwick::fuzz {

inline void CheckTooltipText(std::string_view text, std::size_t maxBytes) {
  Check(IsValidUtf8(text));
  Check(text.size() <= maxBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r')
      Check(i + 1 < text.size() && text[++i] == '\n');
    else
      Check(byte >= 0x20 && byte != 0x7F);
  }
}

}  // namespace tarnwick::fuzz
