#include "actions/client_events.h"

#include <nlohmann/json.hpp>

#include "web/size_limits.h"

namespace tarnwick {
namespace {

constexpr int kEventType = 8;
constexpr int kSubscribe = 5;
// The client's records nest a few levels; far more is not an event of the client.
constexpr int kMaxNesting = 64;
constexpr std::string_view kSummonerUri = "/lol-summoner/v1/current-summoner";
constexpr std::string_view kLobbyUri = "/lol-lobby/v2/lobby";

// The player's record as the profile reply is read: one reader for both.
std::optional<ClientEvent> ReadSummoner(const Json& record) {
  std::optional<SummonerRecord> summoner = ReadSummonerRecord(record);
  if (!summoner) return std::nullopt;
  return std::move(*summoner);
}

std::optional<ClientEvent> ReadLobby(const Json& data, std::string_view eventType) {
  if (eventType == "Delete" || data.is_null()) return LobbyEvent{};
  if (!data.is_object()) return std::nullopt;
  const auto canStart = data.find("canStartActivity");
  // A label shows a value, never a structure of the client's choosing.
  if (canStart == data.end() || canStart->is_structured()) return std::nullopt;
  return LobbyEvent{canStart->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace

std::string SubscribeMessage(std::string_view topic) {
  return Json::array({kSubscribe, topic}).dump();
}

bool NestsWithin(std::string_view json, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<ClientEvent> ReadClientEvent(std::string_view message) {
  if (message.size() > kMaxReplyBytes || !NestsWithin(message, kMaxNesting)) return std::nullopt;
  const Json value = Json::parse(message, nullptr, false);
  if (!value.is_array() || value.size() != 3 || value[0] != kEventType || !value[1].is_string() ||
      !value[2].is_object())
    return std::nullopt;
  const Json& body = value[2];
  const auto uri = body.find("uri");
  const auto eventType = body.find("eventType");
  const auto data = body.find("data");
  if (uri == body.end() || !uri->is_string() || eventType == body.end() ||
      !eventType->is_string() || data == body.end())
    return std::nullopt;
  const std::string& path = uri->get_ref<const std::string&>();
  const std::string& type = eventType->get_ref<const std::string&>();
  if (path == kSummonerUri && type != "Delete") return ReadSummoner(*data);
  if (path == kLobbyUri) return ReadLobby(*data, type);
  return std::nullopt;
}

}  // namespace tarnwick
