// A text from outside as a menu item: whatever the bytes, the item holds no control
// character, every '&' stands doubled (no mnemonic), and undoing that gives back the text with
// its controls as spaces, whole or cut after the bound with an ellipsis.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "text/menu_text.h"

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t bound = data[0] % 32;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string item = tarnwick::MenuItemText(text, bound);

  std::string undone;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const auto byte = static_cast<unsigned char>(item[i]);
    Check(byte >= 0x20 && byte != 0x7F);
    if (item[i] == '&') {
      Check(i + 1 < item.size() && item[i + 1] == '&');
      ++i;
    }
    undone += item[i];
  }
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (undone == shown) return 0;
  // Cut: what stands before the ellipsis begins the text.
  Check(undone.size() >= kEllipsis.size() && undone.ends_with(kEllipsis));
  Check(shown.starts_with(undone.substr(0, undone.size() - kEllipsis.size())));
  return 0;
}
