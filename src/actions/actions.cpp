#include "actions/actions.h"

#include "actions/client_api.h"
#include "client/credentials.h"
#include "json/json_document.h"
#include "text/codepage.h"
#include "text/extract.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

constexpr std::string_view kPracticeLobbyTemplate =
    "{\r\n"
    "    \"customGameLobby\":{\r\n"
    "        \"configuration\":{\r\n"
    "            \"gameMode\":\"PRACTICETOOL\",\r\n"
    "            \"gameMutator\":\"\",\r\n"
    "            \"gameServerRegion\":\"\",\r\n"
    "            \"mapId\":11,\r\n"
    "            \"mutators\":{\r\n"
    "                \"id\":1\r\n"
    "            },\r\n"
    "            \"spectatorPolicy\":\"AllAllowed\",\r\n"
    "            \"teamSize\":[teamSize]\r\n"
    "        },\r\n"
    "        \"lobbyName\":\"[lobbyName]\",\r\n"
    "        \"lobbyPassword\":null\r\n"
    "    },\r\n"
    "    \"isCustom\":true\r\n"
    "}";
constexpr std::string_view kQueueLobbyTemplate = "{\"queueId\":[queueId]}";
constexpr std::string_view kCanStartMarker = "canStartActivity\":true";
// The queue list the game's maker publishes on its developer documentation site.
constexpr std::string_view kQueueListAddress =
    "http://static.developer.riotgames.com/docs/lol/queues.json";

constexpr int kMethodPost = 1;

// JSON string content for a code page 936 text: the quote, the backslash and control
// characters are escaped; a double-byte character is copied whole even when its second
// byte is 0x5C, the backslash.
Text EscapeJsonString(std::string_view text) {
  Text escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      escaped += text.substr(i, 2);
      ++i;
    } else if (byte == '"' || byte == '\\') {
      escaped += '\\';
      escaped += static_cast<char>(byte);
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      escaped += "\\u00";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

Text SendToClient(Program& program, WebRequest request) {
  const Bytes body = program.createRequestObject
                         ? SendWebRequest(request, program.createRequestObject)
                         : SendWebRequest(request);
  return BytesToText(body);
}

Text SendLobbyRequest(Program& program, const ClientCredentials& credentials, Text body) {
  return SendToClient(program, {.url = BuildLobbyUrl(credentials),
                                .method = kMethodPost,
                                .postText = std::move(body),
                                .headers = BuildLobbyHeaders(credentials)});
}

}  // namespace

PlayerProfile ReadPlayerProfile(std::string_view reply) {
  PlayerProfile profile;
  profile.name = TextBetween(reply, "displayName\":\"", "\"");
  // Most accounts now answer an empty display name; their name is the game name and tag.
  if (profile.name.empty()) {
    const Text gameName = TextBetween(reply, "gameName\":\"", "\"");
    const Text tagLine = TextBetween(reply, "tagLine\":\"", "\"");
    if (!gameName.empty()) {
      profile.name = tagLine.empty() ? gameName : ConcatText(gameName, "#", tagLine);
    }
  }
  profile.level = TextBetween(reply, "summonerLevel\":", ",\"");
  profile.experience = ConcatText(TextBetween(reply, "xpSinceLastLevel\":", ",\""), "/",
                                  TextBetween(reply, "xpUntilNextLevel\":", "}"));
  return profile;
}

Text BuildPracticeLobbyBody(std::string_view teamSize, std::string_view lobbyName) {
  const Text body =
      ReplaceText(kPracticeLobbyTemplate, "[teamSize]", TrimSpaces(teamSize), 1, true);
  return ReplaceText(body, "[lobbyName]", EscapeJsonString(TrimSpaces(lobbyName)), 1, true);
}

Text BuildQueueLobbyBody(std::string_view queueId) {
  return ReplaceText(kQueueLobbyTemplate, "[queueId]", queueId, std::nullopt, true);
}

void FetchPlayerProfile(Program& program, ClientCredentials credentials) {
  const Text reply = Utf8ToAnsi(SendToClient(
      program, {.url = BuildProfileUrl(credentials), .headers = BuildProfileHeaders(credentials)}));
  const PlayerProfile profile = ReadPlayerProfile(reply);
  program.services.SetControlText(Control::标签_名, profile.name);
  program.services.SetControlText(Control::标签_等级, profile.level);
  program.services.SetControlText(Control::标签_经验, profile.experience);
}

void CreateLobbyByQueue(Program& program) {
  // The document, and with it the script engine, comes first.
  JsonDocument reply(program.scripts ? *program.scripts : SystemScriptPlatform());
  const std::optional<ClientCredentials> credentials = LoadClientCredentials(program);
  if (!credentials) return;
  const Text body = BuildQueueLobbyBody(program.services.GetControlText(Control::编辑框_queueId));
  reply.Parse(SendLobbyRequest(program, *credentials, body));
  const Text canStart = reply.GetMemberJson("canStartActivity");
  program.services.SetControlText(Control::标签_当前ID, canStart.empty() ? "false" : canStart);
}

void OpenQueueReference(Program& program) {
  program.services.OpenDocument(kQueueListAddress);
}

void CreatePracticeLobby(Program& program) {
  const std::optional<ClientCredentials> credentials = LoadClientCredentials(program);
  if (!credentials) return;
  const Text body = BuildPracticeLobbyBody(program.services.GetControlText(Control::编辑框_几),
                                           program.services.GetControlText(Control::编辑框_名称));
  const Text reply = SendLobbyRequest(program, *credentials, body);
  program.services.SetControlText(Control::标签_当前ID,
                                  FindText(reply, kCanStartMarker) == -1 ? "false" : "true");
}

}  // namespace tarnwick
