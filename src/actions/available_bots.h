// The bots a client offers for a custom lobby: its list of champions that can be bots, and
// the difficulties they take, as the 电脑 drop-down shows them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"

namespace tarnwick {

inline constexpr std::string_view kAvailableBotsPath = "/lol-lobby/v2/lobby/custom/available-bots";

// Bounds of the list: real clients offer under two hundred champions, each with a handful
// of difficulties, and names of a few words.
inline constexpr std::size_t kMaxBotChampions = 2048;
inline constexpr std::size_t kMaxBotDifficulties = 32;
inline constexpr std::size_t kMaxBotTextBytes = 256;

struct BotChampion {
  int id = 0;        // above 0
  std::string name;  // UTF-8 as the client has it, whole
  // The client's own words (UTF-8), each once, in the client's order; never empty.
  std::vector<std::string> difficulties;
  bool operator==(const BotChampion&) const = default;
};

// The active champions of the client's reply (UTF-8), in its order, each ID once (the first
// entry of an ID counts). Nothing when the reply is not one JSON array within the reply
// bound. An entry is left out alone when it is not an object; when its `id` is not a whole
// number from 1 to 2^31-1; its `name` not a text; its `active`, where it has one, not true
// or false (lists of 2022 have none, and every champion on them is offered); its
// `botDifficulties` not an array of at most kMaxBotDifficulties texts; a text longer than
// kMaxBotTextBytes; or when no difficulty is left once empty texts and "NONE" (a member that
// is no bot) are dropped. Entries past the first kMaxBotChampions kept are not read.
std::optional<std::vector<BotChampion>> ReadAvailableBots(std::string_view utf8);

// The difficulties any of `bots` take, each once, in the order they first appear.
std::vector<std::string> OfferedDifficulties(const std::vector<BotChampion>& bots);

// A champion's ID as the client writes one: a JSON integer from 1 to 2^31-1 (0 names no
// champion in a lobby's members).
std::optional<int> ChampionId(const Json& value);

// Whether `champion` takes `difficulty` (the client's word, compared exactly).
bool OffersDifficulty(const BotChampion& champion, std::string_view difficulty);

// The drop-down's item for a difficulty, always UTF-8: the tool's Chinese name where the
// word's meaning is known, else the client's word itself, shown as ShownClientText shows it
// (at most 40 characters).
std::string DifficultyLabel(std::string_view difficulty);
// The items for `difficulties` in their order: DifficultyLabel, except that two words of the
// same Chinese name (the older INTRO and the newer RSINTRO, say) each get the client's word
// after it, so that no two items read the same.
std::vector<std::string> DifficultyLabels(const std::vector<std::string>& difficulties);

}  // namespace tarnwick
