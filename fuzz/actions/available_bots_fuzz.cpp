// The bot list against any reply: what it keeps is always what the reply lists, within the
// bounds: each champion an entry of the reply with that ID and name, each difficulty a text
// that entry sent, no champion twice, and every difficulty offered a champion's.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "actions/available_bots.h"
#include "check.h"
#include "json/json_reader.h"

using namespace tarnwick;

namespace {

// Whether the reply has an entry with the champion's ID and name whose difficulties hold
// each of the champion's.
bool Listed(const Json& reply, const BotChampion& champion) {
  for (const Json& entry : reply) {
    if (!entry.is_object() || !entry.contains("id") || !entry.contains("name") ||
        !entry.contains("botDifficulties") || !entry["botDifficulties"].is_array() ||
        entry["id"] != champion.id || entry["name"] != champion.name)
      continue;
    bool all = true;
    for (const std::string& difficulty : champion.difficulties) {
      bool sent = false;
      for (const Json& word : entry["botDifficulties"]) sent = sent || word == difficulty;
      all = all && sent;
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<BotChampion>> bots = ReadAvailableBots(reply);
  if (!bots) return 0;
  const std::optional<Json> parsed = ReadJson(reply, {.maxBytes = size + 1, .maxDepth = 64});
  Check(parsed && parsed->is_array());
  Check(bots->size() <= kMaxBotChampions);
  std::set<int> ids;
  for (const BotChampion& champion : *bots) {
    Check(ids.insert(champion.id).second);
    Check(champion.id > 0);
    Check(!champion.difficulties.empty() && champion.difficulties.size() <= kMaxBotDifficulties);
    Check(champion.name.size() <= kMaxBotTextBytes);
    std::set<std::string> words(champion.difficulties.begin(), champion.difficulties.end());
    Check(words.size() == champion.difficulties.size());
    Check(!words.contains("") && !words.contains("NONE"));
    Check(Listed(*parsed, champion));
  }
  for (const std::string& difficulty : OfferedDifficulties(*bots)) {
    bool offered = false;
    for (const BotChampion& champion : *bots)
      offered = offered || OffersDifficulty(champion, difficulty);
    Check(offered);
  }
  return 0;
}
