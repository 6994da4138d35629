#include "actions/client_events.h"

#include <nlohmann/json.hpp>

#include "web/size_limits.h"

namespace tarnwick {
namespace {

using Json = nlohmann::json;

constexpr int kEventType = 8;
constexpr int kSubscribe = 5;
// The client's records nest a few levels; far more is not an event of the client.
constexpr int kMaxNesting = 64;
constexpr std::string_view kSummonerUri = "/lol-summoner/v1/current-summoner";
constexpr std::string_view kLobbyUri = "/lol-lobby/v2/lobby";

// A member that must be a string when it is there; nothing when it is of another type.
std::optional<std::string> StringMember(const Json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end()) return std::string();
  if (!member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::optional<std::string> IntegerMember(const Json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_number_integer()) return std::nullopt;
  return member->is_number_unsigned() ? std::to_string(member->get<std::uint64_t>())
                                      : std::to_string(member->get<std::int64_t>());
}

// The labels as the profile request shows them: the display name, or else the game name and
// tag that most accounts now have in its place.
std::optional<ClientEvent> ReadSummoner(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const std::optional<std::string> displayName = StringMember(record, "displayName");
  const std::optional<std::string> gameName = StringMember(record, "gameName");
  const std::optional<std::string> tagLine = StringMember(record, "tagLine");
  const std::optional<std::string> level = IntegerMember(record, "summonerLevel");
  const std::optional<std::string> since = IntegerMember(record, "xpSinceLastLevel");
  const std::optional<std::string> until = IntegerMember(record, "xpUntilNextLevel");
  if (!displayName || !gameName || !tagLine || !level || !since || !until) return std::nullopt;
  SummonerEvent event{*displayName, *level, *since + "/" + *until};
  if (event.name.empty() && !gameName->empty())
    event.name = tagLine->empty() ? *gameName : *gameName + "#" + *tagLine;
  return event;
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
