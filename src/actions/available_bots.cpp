#include "actions/available_bots.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "actions/shown_text.h"
#include "json/json_reader.h"
#include "text/codepage.h"
#include "web/size_limits.h"

namespace tarnwick {
namespace {

// The list is an array of flat objects with one array each: four levels, and room to spare.
constexpr int kMaxNesting = 8;
constexpr std::size_t kMaxLabelCharacters = 40;
// A lobby member that is a human carries this as its bot difficulty.
constexpr std::string_view kNoBot = "NONE";

// The words whose meaning is known, with their names in the tool's code page. The RS ones
// are the bots that took the older ones' places in 2024, at the same levels.
struct KnownDifficulty {
  std::string_view word;
  std::string_view name;
};
constexpr KnownDifficulty kKnownDifficulties[] = {
    {"INTRO", "入门"},      {"EASY", "新手"},           {"MEDIUM", "一般"},
    {"HARD", "困难"},       {"TUTORIAL", "教程"},       {"RSINTRO", "入门"},
    {"RSBEGINNER", "新手"}, {"RSINTERMEDIATE", "一般"}, {"RSDOOMBOTS", "末日人机"},
};

bool FitsText(const Json& value) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= kMaxBotTextBytes;
}

}  // namespace

std::optional<int> ChampionId(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  if (value.is_number_unsigned()) {
    const std::uint64_t id = value.get<std::uint64_t>();
    if (id < 1 || id > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      return std::nullopt;
    return static_cast<int>(id);
  }
  const std::int64_t id = value.get<std::int64_t>();
  if (id < 1 || id > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(id);
}

namespace {

std::optional<BotChampion> ReadChampion(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto id = entry.find("id");
  const auto name = entry.find("name");
  const auto active = entry.find("active");
  const auto difficulties = entry.find("botDifficulties");
  if (id == entry.end() || name == entry.end() || !FitsText(*name) || difficulties == entry.end() ||
      !difficulties->is_array() || difficulties->size() > kMaxBotDifficulties)
    return std::nullopt;
  if (active != entry.end() && (!active->is_boolean() || *active == false)) return std::nullopt;
  const std::optional<int> value = ChampionId(*id);
  if (!value) return std::nullopt;
  BotChampion champion;
  champion.id = *value;
  champion.name = name->get<std::string>();
  for (const Json& difficulty : *difficulties) {
    if (!FitsText(difficulty)) return std::nullopt;
    const std::string& word = difficulty.get_ref<const std::string&>();
    if (word.empty() || word == kNoBot || OffersDifficulty(champion, word)) continue;
    champion.difficulties.push_back(word);
  }
  if (champion.difficulties.empty()) return std::nullopt;
  return champion;
}

std::string_view KnownName(std::string_view difficulty) {
  for (const KnownDifficulty& known : kKnownDifficulties)
    if (known.word == difficulty) return known.name;
  return {};
}

}  // namespace

std::optional<std::vector<BotChampion>> ReadAvailableBots(std::string_view utf8) {
  const std::optional<Json> list =
      ReadJson(utf8, {.maxBytes = kMaxReplyBytes, .maxDepth = kMaxNesting});
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<BotChampion> champions;
  std::unordered_set<int> seen;
  for (const Json& entry : *list) {
    if (champions.size() == kMaxBotChampions) break;
    std::optional<BotChampion> champion = ReadChampion(entry);
    if (champion && seen.insert(champion->id).second) champions.push_back(std::move(*champion));
  }
  return champions;
}

std::vector<std::string> OfferedDifficulties(const std::vector<BotChampion>& bots) {
  std::vector<std::string> offered;
  std::unordered_set<std::string> seen;
  for (const BotChampion& champion : bots)
    for (const std::string& difficulty : champion.difficulties)
      if (seen.insert(difficulty).second) offered.push_back(difficulty);
  return offered;
}

bool OffersDifficulty(const BotChampion& champion, std::string_view difficulty) {
  return std::find(champion.difficulties.begin(), champion.difficulties.end(), difficulty) !=
         champion.difficulties.end();
}

std::string DifficultyLabel(std::string_view difficulty) {
  if (const std::string_view name = KnownName(difficulty); !name.empty()) return AnsiToUtf8(name);
  return ShownClientText(difficulty, kMaxLabelCharacters);
}

std::vector<std::string> DifficultyLabels(const std::vector<std::string>& difficulties) {
  std::vector<std::string> labels;
  for (const std::string& difficulty : difficulties) labels.push_back(DifficultyLabel(difficulty));
  std::vector<std::string> shown = labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (KnownName(difficulties[i]).empty()) continue;
    const bool shared = std::count(labels.begin(), labels.end(), labels[i]) > 1;
    if (shared) shown[i] += " (" + ShownClientText(difficulties[i], kMaxLabelCharacters) + ")";
  }
  return shown;
}

}  // namespace tarnwick
