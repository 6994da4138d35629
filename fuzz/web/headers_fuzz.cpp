// Header block normalisation and line splitting on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "web/headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const tarnwick::Text block = tarnwick::NormalizeHeaderBlock(input);
  // Normalising only drops lines and changes letter case.
  if (block.size() > input.size()) std::abort();
  for (const tarnwick::Text& line : tarnwick::SplitText(block, "\r\n")) {
    if (tarnwick::FindText(line, ": ") == -1) std::abort();
    const tarnwick::Text name = tarnwick::HeaderLineName(line);
    const tarnwick::Text value = tarnwick::HeaderLineValue(line);
    if (name.size() + value.size() >= line.size()) std::abort();
  }
  tarnwick::HeaderLineName(input);
  tarnwick::HeaderLineValue(input);
  tarnwick::CompleteRequestHeaders(input, input, static_cast<tarnwick::HttpMethod>(size % 8));
  return 0;
}
