// The client's list of queues, as the ID参照表 menu shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One of the client's own custom queues, as its queue list describes it: newer clients make a
// custom lobby only for a body that names one.
struct CustomQueue {
  int id = 0;
  std::string gameMode;
  int mapId = 0;
  bool operator==(const CustomQueue&) const = default;
};

inline constexpr std::string_view kQueueListPath = "/lol-game-queues/v1/queues";

struct QueueEntry {
  int id = 0;
  std::string name;  // UTF-8, in the client's language
  std::string gameMode;
  int mapId = 0;          // 0 when the list does not say
  bool isCustom = false;  // one of the client's own custom-lobby queues
  bool operator==(const QueueEntry&) const = default;
};

// The queues the player can join, by ascending ID, each ID once. A reply that is not a JSON
// array gives none; an entry without a usable ID or name is left out alone.
std::vector<QueueEntry> ReadQueueList(std::string_view utf8);

// The practice tool's custom queue among `queues` (those the player can join): the lowest ID
// that is custom with the game mode PRACTICETOOL; nothing on clients that have none.
std::optional<CustomQueue> FindPracticeQueue(const std::vector<QueueEntry>& queues);

// "ID  name" as a menu item: '&' doubled so that it is not taken for a mnemonic, control
// characters (a tab would start the item's accelerator column) as spaces, and a name beyond
// 60 characters cut there with an ellipsis.
std::string QueueMenuText(const QueueEntry& entry);
// The name of queue `id` in `queues`; empty when it is not there.
std::string QueueName(const std::vector<QueueEntry>& queues, std::string_view id);

}  // namespace tarnwick
