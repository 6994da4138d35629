// Cutting a piece out of a Text by the texts around it. A missing separator or marker
// gives the empty Text.
#pragma once

#include "text/text.h"

namespace tarnwick {

// From the first byte of `text` up to the first `separator` found at or after `start`.
Text TextBefore(std::string_view text, std::string_view separator, int start = 1,
                bool ignoreCase = false);
// Between the first `leftMarker` at or after `start` and the first `rightMarker` after it.
// "#引号" in a marker stands for a double quote.
Text TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                 int start = 1, bool ignoreCase = false);

}  // namespace tarnwick
