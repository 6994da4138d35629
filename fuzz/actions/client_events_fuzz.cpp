// The event reader and the queue list reader on any bytes: whatever they read must be what a
// JSON library reads from the same message, and hold the shape the window relies on.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "actions/client_events.h"
#include "actions/queue_list.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

bool IsNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<ClientEvent> event = ReadClientEvent(input);
  if (event) {
    // Only what is JSON can give an event.
    const nlohmann::json parsed = nlohmann::json::parse(input, nullptr, false);
    Check(!parsed.is_discarded() && parsed.is_array() && parsed.size() == 3);
    if (const auto* summoner = std::get_if<SummonerEvent>(&*event)) {
      Check(IsNumber(summoner->level));
      const std::size_t slash = summoner->experience.find('/');
      Check(slash != std::string::npos);
      Check(IsNumber(summoner->experience.substr(0, slash)));
      Check(IsNumber(summoner->experience.substr(slash + 1)));
      Check(summoner->level ==
                std::to_string(parsed[2]["data"]["summonerLevel"].get<long long>()) ||
            parsed[2]["data"]["summonerLevel"].is_number_unsigned());
    } else if (const auto* lobby = std::get_if<LobbyEvent>(&*event); lobby->canStart) {
      // The label's text is one JSON value, never a structure.
      const nlohmann::json value = nlohmann::json::parse(*lobby->canStart, nullptr, false);
      Check(!value.is_discarded() && !value.is_structured());
    }
  }

  const std::vector<QueueEntry> queues = ReadQueueList(input);
  for (std::size_t i = 0; i < queues.size(); ++i) {
    Check(!queues[i].name.empty() && queues[i].id >= 0);
    Check(i == 0 || queues[i - 1].id < queues[i].id);
    Check(QueueName(queues, std::to_string(queues[i].id)) == queues[i].name);
    const std::string item = QueueMenuText(queues[i]);
    for (const char c : item) Check(static_cast<unsigned char>(c) >= 0x20);
  }
  return 0;
}
