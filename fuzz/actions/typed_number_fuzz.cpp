// Typed numbers against the standard library's reader: the text, trimmed and with its
// full-width digits made ASCII, is read by std::from_chars; both agree on the value, and on
// refusing anything that is not digits or is out of range.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "actions/actions.h"
#include "actions/typed_number.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

std::optional<std::uint32_t> SecondReading(std::string text, std::uint32_t min, std::uint32_t max) {
  for (std::size_t at; (at = text.find("\xEF\xBC")) != std::string::npos;) {
    const auto last = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0;
    if (last < 0x90 || last > 0x99) return std::nullopt;
    text.replace(at, 3, 1, static_cast<char>('0' + last - 0x90));
  }
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const std::string space : {" ", "\t", "\xE3\x80\x80"}) {
      if (text.starts_with(space)) text.erase(0, space.size()), trimmed = true;
      if (text.ends_with(space)) text.erase(text.size() - space.size()), trimmed = true;
    }
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value < min || value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  Check(ReadTypedNumber(typed, 0, 2147483647) == SecondReading(typed, 0, 2147483647));
  Check(ReadTypedNumber(typed, kMinTeamSize, kMaxTeamSize) ==
        SecondReading(typed, kMinTeamSize, kMaxTeamSize));
  return 0;
}
