// Texts from the client as the window shows them: bounded, literal, and unable to move or
// break the lines around them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// `text` (UTF-8 from the client) cut after `maxCharacters` code points with an ellipsis
// after the cut; controls (C0, C1, the line and paragraph separators, the direction
// controls) as spaces; bytes that are not UTF-8 as U+FFFD. The result is valid UTF-8 of at
// most 4 * maxCharacters + 3 bytes.
std::string ShownClientText(std::string_view text, std::size_t maxCharacters);

}  // namespace tarnwick
