// Whole numbers as the user types them into an edit box.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

// The decimal number in a box's UTF-8 text: digits only, ASCII or full-width (as a Chinese
// input method types them), leading zeros allowed, with spaces (ASCII, tab or ideographic)
// around them ignored. Nothing for any other text, or for a number outside [min, max].
std::optional<std::uint32_t> ReadTypedNumber(std::string_view utf8, std::uint32_t min,
                                             std::uint32_t max);

}  // namespace tarnwick
