// The messages of the client's event stream that the window follows: the signed-in player's
// record and the lobby. Everything else, malformed or not, reads as nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "actions/summoner_record.h"

namespace tarnwick {

inline constexpr std::string_view kSummonerTopic =
    "OnJsonApiEvent_lol-summoner_v1_current-summoner";
inline constexpr std::string_view kLobbyTopic = "OnJsonApiEvent_lol-lobby_v2_lobby";

// The subscription message for one topic.
std::string SubscribeMessage(std::string_view topic);

// The three profile labels, from the player's new record, read as the profile reply is.
using SummonerEvent = SummonerRecord;
// canStartActivity's JSON text (UTF-8); nothing when the lobby has gone.
struct LobbyEvent {
  std::optional<std::string> canStart;
  bool operator==(const LobbyEvent&) const = default;
};
using ClientEvent = std::variant<SummonerEvent, LobbyEvent>;

// One message as the client sends it, [8, TOPIC, {"data", "eventType", "uri"}].
std::optional<ClientEvent> ReadClientEvent(std::string_view message);

// Whether `json` nests arrays and objects no deeper than `limit`, strings skipped.
bool NestsWithin(std::string_view json, int limit);

}  // namespace tarnwick
