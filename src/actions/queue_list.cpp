#include "actions/queue_list.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "actions/client_events.h"
#include "text/menu_text.h"
#include "web/size_limits.h"

namespace tarnwick {
namespace {

using Json = nlohmann::json;

constexpr int kMaxNesting = 64;
// The client's longest queue names are about 30 characters.
constexpr std::size_t kMaxMenuNameCharacters = 60;

// The first non-empty string of the entry's names, the full one first.
std::string NameOf(const Json& entry) {
  for (const char* member : {"name", "description", "shortName"}) {
    const auto name = entry.find(member);
    if (name != entry.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
      return name->get<std::string>();
  }
  return {};
}

// The practice tool's map, for a custom queue whose entry does not name one.
constexpr int kPracticeMapId = 11;
constexpr std::string_view kPracticeGameMode = "PRACTICETOOL";

}  // namespace

std::vector<QueueEntry> ReadQueueList(std::string_view utf8) {
  std::vector<QueueEntry> queues;
  if (utf8.size() > kMaxReplyBytes || !NestsWithin(utf8, kMaxNesting)) return queues;
  // With exceptions off, malformed text parses to a discarded value, which the array test below
  // turns away.
  const Json list = Json::parse(utf8, nullptr, false);
  if (!list.is_array()) return queues;
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    const auto availability = entry.find("queueAvailability");
    if (id == entry.end() || !id->is_number_integer() || availability == entry.end() ||
        *availability != "Available")
      continue;
    // Read as 64 bits so the range is checked before narrowing: 2147483648 is dropped, not wrapped
    // to a negative int.
    const std::int64_t value = id->get<std::int64_t>();
    if (value < 0 || value > std::numeric_limits<int>::max()) continue;
    std::string name = NameOf(entry);
    if (name.empty()) continue;
    QueueEntry queue;
    queue.id = static_cast<int>(value);
    queue.name = std::move(name);
    if (const auto mode = entry.find("gameMode"); mode != entry.end() && mode->is_string())
      queue.gameMode = mode->get<std::string>();
    if (const auto map = entry.find("mapId"); map != entry.end() && map->is_number_integer()) {
      // A map ID out of range costs the entry only its map, not its place in the list.
      const std::int64_t mapId = map->get<std::int64_t>();
      if (mapId > 0 && mapId <= std::numeric_limits<int>::max())
        queue.mapId = static_cast<int>(mapId);
    }
    const auto custom = entry.find("isCustom");
    queue.isCustom = custom != entry.end() && *custom == true;
    queues.push_back(std::move(queue));
  }
  // unique drops only neighbours, so equal IDs must be brought together first; the stable sort
  // makes the one kept the first in the reply.
  std::stable_sort(queues.begin(), queues.end(),
                   [](const QueueEntry& a, const QueueEntry& b) { return a.id < b.id; });
  queues.erase(std::unique(queues.begin(), queues.end(),
                           [](const QueueEntry& a, const QueueEntry& b) { return a.id == b.id; }),
               queues.end());
  return queues;
}

std::optional<CustomQueue> FindPracticeQueue(const std::vector<QueueEntry>& queues) {
  // The list comes sorted, so the lowest matching ID wins.
  for (const QueueEntry& queue : queues) {
    if (queue.isCustom && queue.gameMode == kPracticeGameMode)
      return CustomQueue{.id = queue.id,
                         .gameMode = queue.gameMode,
                         .mapId = queue.mapId > 0 ? queue.mapId : kPracticeMapId};
  }
  return std::nullopt;
}

std::string QueueMenuText(const QueueEntry& entry) {
  return std::to_string(entry.id) + "  " + MenuItemText(entry.name, kMaxMenuNameCharacters);
}

std::string QueueName(const std::vector<QueueEntry>& queues, std::string_view id) {
  while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
  while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
  // Compared as text, so "0420" does not find 420, and an empty ID finds nothing.
  for (const QueueEntry& entry : queues)
    if (std::to_string(entry.id) == id) return entry.name;
  return {};
}

}  // namespace tarnwick
