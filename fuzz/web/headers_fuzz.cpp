// Header block normalisation and line splitting on arbitrary bytes.
#include <cstdint>

#include "check.h"
#include "web/headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const tarnwick::Text block = tarnwick::NormalizeHeaderBlock(input);
  // Normalising only drops lines and changes letter case.
  Check(block.size() <= input.size());
  for (const tarnwick::Text& line : tarnwick::SplitText(block, "\r\n")) {
    Check(tarnwick::FindText(line, ": ") != -1);
    const tarnwick::Text name = tarnwick::HeaderLineName(line);
    const tarnwick::Text value = tarnwick::HeaderLineValue(line);
    Check(name.size() + value.size() < line.size());
  }
  tarnwick::HeaderLineName(input);
  tarnwick::HeaderLineValue(input);
  tarnwick::CompleteRequestHeaders(input, input, static_cast<tarnwick::HttpMethod>(size % 8));
  return 0;
}
