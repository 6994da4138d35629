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

// JSON string content for a UTF-8 text: the quote, the backslash and control characters
// are escaped. Every byte of a UTF-8 sequence is 0x80 or above, so none of them can be
// taken for a quote or a backslash.
Text EscapeJsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  Text escaped;
  escaped.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20) {
      escaped += "\\u00";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    } else {
      escaped += c;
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

Text SendLobbyRequest(Program& program, const ClientCredentials& credentials, Bytes body) {
  return SendToClient(program, {.url = BuildLobbyUrl(credentials),
                                .method = kMethodPost,
                                .headers = BuildLobbyHeaders(credentials),
                                .postBytes = std::move(body)});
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

Bytes BuildPracticeLobbyBody(std::string_view teamSize, std::string_view lobbyName) {
  // Escaped after the conversion to UTF-8, in the encoding it is sent in: escaped before,
  // any byte that the conversion reads otherwise than the escaper did could free a quote.
  const Text body =
      ReplaceText(kPracticeLobbyTemplate, "[teamSize]", AnsiToUtf8(TrimSpaces(teamSize)), 1, true);
  return TextToBytes(ReplaceText(body, "[lobbyName]",
                                 EscapeJsonString(AnsiToUtf8(TrimSpaces(lobbyName))), 1, true));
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
  // The reply is UTF-8, as the profile's is; read as code page 936 a name of three Chinese
  // characters (nine bytes) would take the closing quote into its last character.
  reply.Parse(Utf8ToAnsi(SendLobbyRequest(program, *credentials, body)));
  const Text canStart = reply.GetMemberJson("canStartActivity");
  program.services.SetControlText(Control::标签_当前ID, canStart.empty() ? "false" : canStart);
}

void OpenQueueReference(Program& program) {
  program.services.OpenDocument(kQueueListAddress);
}

void CreatePracticeLobby(Program& program) {
  const std::optional<ClientCredentials> credentials = LoadClientCredentials(program);
  if (!credentials) return;
  Bytes body = BuildPracticeLobbyBody(program.services.GetControlText(Control::编辑框_几),
                                      program.services.GetControlText(Control::编辑框_名称));
  const Text reply = SendLobbyRequest(program, *credentials, std::move(body));
  program.services.SetControlText(Control::标签_当前ID,
                                  FindText(reply, kCanStartMarker) == -1 ? "false" : "true");
}

}  // namespace tarnwick
