// The profile cutter against a JSON library. The fuzz input gives the members of a player
// record, written out compactly with its members in alphabetical order as the client
// writes them; the labels cut from the converted reply must show what the library reads.
// Quotes and backslashes are left out of the names: the cutter takes the first quote as the
// end of a name by design.
#include <cstddef>
#include <cstdint>

#include "actions/actions.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

// Takes the next piece of the input up to a 0x00 byte, as a name without quotes,
// backslashes or control characters.
std::string TakeName(std::string_view& input) {
  const std::size_t end = std::min(input.find('\0'), input.size());
  std::string name;
  for (const char c : input.substr(0, end)) {
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) name += c;
  }
  input.remove_prefix(std::min(end + 1, input.size()));
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)ReadPlayerProfile(input);  // any bytes at all

  if (size < 6) return 0;
  const int level = data[0];
  const int since = data[1] * 256 + data[2];
  const int until = data[3] * 256 + data[4];
  input.remove_prefix(5);
  nlohmann::json record = {
      {"accountId", 2},
      {"displayName", TakeName(input)},
      {"gameName", TakeName(input)},
      {"summonerLevel", level},
      {"tagLine", TakeName(input)},
      {"xpSinceLastLevel", since},
      {"xpUntilNextLevel", until},
  };
  const std::string reply = DumpJson(record);
  const PlayerProfile profile = ReadPlayerProfile(Utf8ToAnsi(reply));

  const nlohmann::json read = ParseJson(reply);
  Check(!read.is_discarded());
  const Text displayName = Utf8ToAnsi(read["displayName"].get<std::string>());
  const Text gameName = Utf8ToAnsi(read["gameName"].get<std::string>());
  const Text tagLine = Utf8ToAnsi(read["tagLine"].get<std::string>());
  Text name = displayName;
  if (name.empty() && !gameName.empty()) {
    name = tagLine.empty() ? gameName : ConcatText(gameName, "#", tagLine);
  }
  Check(profile.name == name);
  Check(profile.level == std::to_string(level));
  Check(profile.experience == ConcatText(std::to_string(since), "/", std::to_string(until)));
  return 0;
}
