#include "actions/typed_number.h"

#include <cstddef>
#include <utility>

namespace tarnwick {
namespace {

// UTF-8 of U+FF10 (full-width digit zero) up to U+FF19 share their first two bytes.
constexpr std::string_view kFullWidthDigitLead = "\xEF\xBC";
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

std::string_view TrimTypedSpaces(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const std::string_view space :
         {std::string_view(" "), std::string_view("\t"), kIdeographicSpace}) {
      if (text.starts_with(space)) text.remove_prefix(space.size()), trimmed = true;
      if (text.ends_with(space)) text.remove_suffix(space.size()), trimmed = true;
    }
  }
  return text;
}

// The value of the digit at the front of `text`, and how many bytes it takes.
std::optional<std::pair<unsigned, std::size_t>> TakeDigit(std::string_view text) {
  if (text.front() >= '0' && text.front() <= '9')
    return std::pair{static_cast<unsigned>(text.front() - '0'), std::size_t{1}};
  if (text.size() >= 3 && text.starts_with(kFullWidthDigitLead)) {
    const auto last = static_cast<unsigned char>(text[2]);
    if (last >= 0x90 && last <= 0x99) return std::pair{last - 0x90u, std::size_t{3}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ReadTypedNumber(std::string_view utf8, std::uint32_t min,
                                             std::uint32_t max) {
  std::string_view digits = TrimTypedSpaces(utf8);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  while (!digits.empty()) {
    const auto digit = TakeDigit(digits);
    if (!digit) return std::nullopt;
    value = value * 10 + digit->first;
    // Checked at every digit, so that no count of digits can overflow.
    if (value > max) return std::nullopt;
    digits.remove_prefix(digit->second);
  }
  if (value < min) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace tarnwick
