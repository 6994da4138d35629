#include "actions/actions.h"

#include <optional>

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
// What both lobby labels show for a request that failed; short enough to need no memory.
constexpr const char* kFailedLabel = "false";
// The script engine costs far more than a reply's size: a lobby reply with a string member of
// 1 MB took the tool's working set from 40 MB to 455 MB (the engine's regular expressions
// keep state per character). The client's lobby replies are a few kilobytes, a full lobby
// about 15 KB; a longer one is not handed to the engine.
constexpr std::size_t kMaxScriptReplyBytes = 256 * 1024;
constexpr std::string_view kCanStartMarker = "canStartActivity\":true";
// The queue list the game's maker publishes on its developer documentation site.
constexpr std::string_view kQueueListAddress =
    "http://static.developer.riotgames.com/docs/lol/queues.json";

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

// The worker keeps one request object, and with it one kept-alive connection, per pair.
Text SessionOf(const ClientCredentials& credentials) {
  return ConcatText(credentials.clientPort, ":", credentials.clientPassword);
}

WebResponse Send(RequestObject* object, const WebRequest& request) {
  return object ? SendRequest(request, *object) : WebResponse{};
}

// The body read in place: a reply may be megabytes, and each copy of it costs as much.
std::string_view BodyText(const WebResponse& response) {
  return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

// A reply whose status is not a success, that is empty or that is the client's error object
// holds no player.
bool IsPlayerRecord(const WebResponse& response) {
  return response.status >= 200 && response.status < 300 && !response.body.empty() &&
         FindText(BodyText(response), "\"errorCode\":") == -1;
}

WebRequest LobbyRequest(const ClientCredentials& credentials) {
  return {.url = BuildLobbyUrl(credentials),
          .method = HttpMethod::kPost,
          .headers = BuildLobbyHeaders(credentials)};
}

// Sends the lobby request on the worker while the window goes on; the button that asked
// stays disabled until the answer is shown, so that one click makes one lobby. The profile
// fetch that every click starts is queued behind the lobby, which the user waits for.
void SendLobbyRequest(Program& program, Control button, const ClientCredentials& credentials,
                      WebRequest request,
                      Text (*labelFor)(Program& program, std::string_view reply)) {
  program.requests.PostAhead(SessionOf(credentials), [&program, button, labelFor, credentials,
                                                      request = std::move(request)](
                                                         RequestObject* object) {
    Text label;
    try {
      const WebResponse response = Send(object, request);
      label = labelFor(program, BodyText(response));
    } catch (...) {
      // Memory ran out on the reply: the user still gets the failure and the button.
      label = kFailedLabel;
    }
    program.services.RunOnWindowThread([&program, button, credentials, label = std::move(label)] {
      // The answer of a client that has ended since would be taken for the new one's.
      if (program.state.Credentials() == credentials)
        program.services.SetControlText(Control::标签_当前ID, label);
      program.services.EnableControl(button, true);
    });
  });
  // The answer is shown on this thread after this handler, so it always enables the button
  // after this.
  program.services.EnableControl(button, false);
  StartProfileFetch(program, credentials);
}

Text PracticeLobbyLabel(Program&, std::string_view reply) {
  return FindText(reply, kCanStartMarker) == -1 ? kFailedLabel : "true";
}

// On the worker: the document and its script engine live on the thread that uses them.
Text QueueLobbyLabel(Program& program, std::string_view reply) {
  if (reply.size() > kMaxScriptReplyBytes) return kFailedLabel;
  JsonDocument document(*program.scripts);
  // The reply is UTF-8, as the profile's is; read as code page 936 a name of three Chinese
  // characters (nine bytes) would take the closing quote into its last character.
  document.Parse(Utf8ToAnsi(reply));
  const Text canStart = document.GetMemberJson("canStartActivity");
  return canStart.empty() ? kFailedLabel : canStart;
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
  const Text session = SessionOf(credentials);
  program.requests.Post(
      session, [&program, credentials = std::move(credentials)](RequestObject* object) mutable {
        std::optional<PlayerProfile> profile;
        try {
          const WebResponse response = Send(object, {.url = BuildProfileUrl(credentials),
                                                     .headers = BuildProfileHeaders(credentials)});
          if (IsPlayerRecord(response)) profile = ReadPlayerProfile(Utf8ToAnsi(BodyText(response)));
        } catch (...) {
          // Memory ran out on the reply: the labels go back to their start texts.
          profile.reset();
        }
        program.services.RunOnWindowThread([&program, credentials = std::move(credentials),
                                            profile = std::move(profile)] {
          // The client may have ended, or restarted with another pair, while the request was
          // out: its answer would bring back a player who is no longer there.
          if (program.state.Credentials() != credentials) return;
          WindowServices& services = program.services;
          if (!profile) {
            for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
              services.ShowStartText(label);
            return;
          }
          services.SetControlText(Control::标签_名, profile->name);
          services.SetControlText(Control::标签_等级, profile->level);
          services.SetControlText(Control::标签_经验, profile->experience);
        });
      });
}

void CreateLobbyByQueue(Program& program) {
  if (!program.services.IsControlEnabled(Control::按钮_根据ID创建)) return;
  const std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (!credentials) return;
  WebRequest request = LobbyRequest(*credentials);
  request.postText = BuildQueueLobbyBody(program.services.GetControlText(Control::编辑框_queueId));
  SendLobbyRequest(program, Control::按钮_根据ID创建, *credentials, std::move(request),
                   QueueLobbyLabel);
}

void OpenQueueReference(Program& program) {
  program.services.OpenDocument(kQueueListAddress);
}

void CreatePracticeLobby(Program& program) {
  if (!program.services.IsControlEnabled(Control::按钮_5V5)) return;
  const std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (!credentials) return;
  WebRequest request = LobbyRequest(*credentials);
  request.postBytes = BuildPracticeLobbyBody(program.services.GetControlText(Control::编辑框_几),
                                             program.services.GetControlText(Control::编辑框_名称));
  SendLobbyRequest(program, Control::按钮_5V5, *credentials, std::move(request),
                   PracticeLobbyLabel);
}

}  // namespace tarnwick
