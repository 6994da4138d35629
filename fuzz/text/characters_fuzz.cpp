// The code page 936 character model against a plain reading of the rule, against a search
// that tries every offset, and against the conversion, which must read the same characters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "text/codepage.h"
#include "text/text.h"

namespace {

using namespace tarnwick;

// The rule as written: a lead byte 0x81-0xFE with a trail byte 0x40-0x7E or 0x80-0xFE.
std::size_t ReferenceWidth(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : -1;
  const bool pair = lead >= 0x81 && lead <= 0xFE &&
                    ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE));
  return pair ? 2 : 1;
}

std::vector<bool> ReferenceBoundaries(std::string_view text) {
  std::vector<bool> begins(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size(); i += ReferenceWidth(text, i)) begins[i] = true;
  begins[text.size()] = true;
  return begins;
}

// Splitting as described: step characters; after a separator the scan goes on right
// after it, even where the separator ended inside a character.
TextArray ReferenceSplit(std::string_view text, std::string_view separator) {
  TextArray pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos + separator.size() <= text.size()) {
    if (text.substr(pos, separator.size()) == separator) {
      pieces.emplace_back(text.substr(start, pos - start));
      pos += separator.size();
      start = pos;
      continue;
    }
    pos += ReferenceWidth(text, pos);
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

int ReferenceFind(std::string_view text, std::string_view needle, const std::vector<bool>& begins) {
  if (text.empty()) return -1;
  if (needle.empty()) return 1;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (begins[i] && text.substr(i, needle.size()) == needle) return static_cast<int>(i) + 1;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte: length of the needle; the rest: needle then text.
  const std::size_t needleLength = data[0] % 8;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const Text needle = BytesToText(rest.substr(0, std::min(needleLength, rest.size())));
  const Text text = BytesToText(rest.substr(std::min(needleLength, rest.size())));
  const std::vector<bool> begins = ReferenceBoundaries(text);

  std::u16string pieces;
  for (std::size_t i = 0; i < text.size();) {
    Check(begins[i]);
    const std::size_t width = CharacterWidth(text, i);
    pieces += ToUtf16(text.substr(i, width), kCodePageChinese);
    i += width;
    Check(i <= text.size());
  }
  Check(pieces == ToUtf16(text, kCodePageChinese));

  // The search walks eight bytes at a time where it can; it must land where stepping does.
  Check(FindText(text, needle) == ReferenceFind(text, needle, begins));
  const Text separator = needle.empty() ? Text(",") : needle;
  Check(SplitText(text, separator) == ReferenceSplit(text, separator));
  return 0;
}
