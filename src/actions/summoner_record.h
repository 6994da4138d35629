// The signed-in player's record, as the profile request answers it and as the event stream
// sends it on every change: one reader and one set of rules for both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json_reader.h"

namespace tarnwick {

// What the three profile labels show, in UTF-8 as the client has it.
struct SummonerRecord {
  std::string name;
  std::string level;
  std::string experience;  // "since/until"
  bool operator==(const SummonerRecord&) const = default;
};

// Nothing when `record` is not a player's record: not an object, no name, a name member that
// is not a string, or a level or experience that is not a whole number of at least 0 (as
// CountMember reads one: the largest are shown whole).
// The name is the display name, or else the game name and "#" and the tag line; U+0000 is
// dropped from them, and a part that could reorder the text around it (right-to-left script,
// bidirectional controls) is isolated, so that the "#" and the tag stay where they belong.
std::optional<SummonerRecord> ReadSummonerRecord(const Json& record);

// `utf8` (valid UTF-8) within U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE,
// balanced against the isolates it opens or closes itself; unchanged when nothing in it can
// reorder its surroundings.
std::string IsolateDirection(std::string_view utf8);

}  // namespace tarnwick
