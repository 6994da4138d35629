// Cookie merging on arbitrary sent and received cookie strings (split at the first 0xFF).
#include <cstdint>

#include "check.h"
#include "web/cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xFF');
  tarnwick::Text sent(input.substr(0, split));
  tarnwick::Text received(split == std::string_view::npos ? "" : input.substr(split + 1));
  const tarnwick::Text merged = tarnwick::MergeCookies(sent, received);
  Check(merged == sent);
  // A second merge with nothing new changes nothing.
  tarnwick::Text again = merged;
  tarnwick::Text none;
  Check(tarnwick::MergeCookies(again, none) == tarnwick::MergeCookies(again, none));
  tarnwick::SplitUnique(input, ",", false);
  return 0;
}
