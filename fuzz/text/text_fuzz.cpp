// Scans arbitrary bytes with the primitives that walk text character by character and
// checks what must hold for any input.
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "text/codepage.h"
#include "text/extract.h"
#include "text/text.h"

namespace {

using namespace tarnwick;

// Offsets where characters begin when stepping from the first byte.
std::vector<bool> Boundaries(std::string_view text) {
  std::vector<bool> begins(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size(); i += CharacterWidth(text, i)) {
    begins[i] = true;
  }
  return begins;
}

// True when no lead byte stands alone. Removing a space beside a lone lead byte joins that
// byte to what follows, so only such text keeps its segmentation when spaces go.
bool EveryLeadHasItsTrail(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharacterWidth(text, i)) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (CharacterWidth(text, i) == 1 && byte >= 0x81 && byte <= 0xFE) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: length of the needle; the rest: needle then haystack. Zero bytes end a
  // Text, so they are cut away as the platform would.
  const std::size_t needleLength = data[0] % 16;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const Text needle = BytesToText(rest.substr(0, std::min(needleLength, rest.size())));
  const Text text = BytesToText(rest.substr(std::min(needleLength, rest.size())));
  const auto begins = Boundaries(text);

  const int found = FindText(text, needle);
  if (found > 0 && !needle.empty()) {
    Check(begins[static_cast<std::size_t>(found - 1)]);
    Check(text.compare(static_cast<std::size_t>(found - 1), needle.size(), needle) == 0);
  }
  const int foundFolded = FindText(text, needle, 1, true);
  Check(foundFolded == -1 || found == -1 || foundFolded <= found);

  if (!needle.empty()) {
    const TextArray pieces = SplitText(text, needle);
    Text joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i) joined += needle;
      joined += pieces[i];
    }
    // Joined back, the pieces give the text less a final separator.
    const bool endsWithSeparator = text.size() >= needle.size() && joined.size() < text.size();
    Check(joined == text || (endsWithSeparator && joined + needle == text));

    const Text replaced = ReplaceText(text, needle, "", std::nullopt, true);
    Check(replaced.size() <= text.size());
    Check(ReplaceText(text, needle, needle, std::nullopt, true) == text);
  }

  const Text trimmed = TrimSpaces(text);
  Check(trimmed.size() <= text.size() && text.find(trimmed) != std::string::npos);
  Check(TrimSpaces(trimmed) == trimmed);
  const Text removed = RemoveSpaces(text);
  Check(removed.size() <= text.size());
  if (EveryLeadHasItsTrail(text)) Check(RemoveSpaces(removed) == removed);
  Check(ToLowerCase(text).size() == text.size());

  (void)TextBetween(text, needle, ":");
  const Text ansi = Utf8ToAnsi(text);
  Check(ansi.find('\0') == std::string::npos);
  (void)TextToInteger(text);
  return 0;
}
