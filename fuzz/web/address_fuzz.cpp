// Address parsing on arbitrary bytes.
#include <cstdint>

#include "check.h"
#include "web/address.h"

// A refused input passes unchecked; an accepted one must come back with every part in usable form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto address = tarnwick::ParseWebAddress(input);
  if (!address) return 0;
  // The emptiness test comes before front(), which is undefined on an empty string.
  Check(!address->host.empty() && address->port >= 1 && address->port <= 65535 &&
        !address->pathAndQuery.empty() && address->pathAndQuery.front() == '/' &&
        address->pathAndQuery.find('#') == std::string::npos);
  return 0;
}
