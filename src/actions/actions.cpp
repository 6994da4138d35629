#include "actions/actions.h"

#include <optional>

#include "actions/client_api.h"
#include "actions/typed_number.h"
#include "client/credentials.h"
#include "json/json_document.h"
#include "json/json_reader.h"
#include "text/codepage.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

constexpr std::string_view kCanStartMarker = "canStartActivity\":true";
// The queue list the game's maker publishes on its developer documentation site.
constexpr std::string_view kQueueListAddress =
    "http://static.developer.riotgames.com/docs/lol/queues.json";

// Shown when a typed number is not one the client takes; nothing is sent then.
constexpr std::string_view kBadQueueId = "queueID必须是0到2147483647之间的整数";
constexpr std::string_view kBadTeamSize = "几v几必须是1到5之间的整数";

// The queue IDs of the client are 32-bit signed numbers.
constexpr std::uint32_t kMaxQueueId = 2147483647;

std::string_view TrimAsciiSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The worker keeps one request object, and with it one kept-alive connection, per pair.
Text SessionOf(const ClientCredentials& credentials) {
  return ConcatText(credentials.clientPort, ":", credentials.clientPassword);
}

WebResponse Send(RequestObject* object, const WebRequest& request) {
  return object ? SendRequest(request, *object) : WebResponse{};
}

bool IsSuccess(const WebResponse& response) {
  return response.status >= 200 && response.status < 300;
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
                      WebRequest request, Text (*labelFor)(Program& program, const Text& reply)) {
  program.requests.PostAhead(
      SessionOf(credentials),
      [&program, button, labelFor, request = std::move(request)](RequestObject* object) {
        const WebResponse response = Send(object, request);
        Text label = labelFor(program, BytesToText(response.body));
        program.services.RunOnWindowThread([&program, button, label = std::move(label)] {
          program.services.SetControlText(Control::标签_当前ID, label);
          program.services.EnableControl(button, true);
        });
      });
  // The answer is shown on this thread after this handler, so it always enables the button
  // after this.
  program.services.EnableControl(button, false);
  StartProfileFetch(program, credentials);
}

Text PracticeLobbyLabel(Program&, const Text& reply) {
  return FindText(reply, kCanStartMarker) == -1 ? "false" : "true";
}

// On the worker: the document and its script engine live on the thread that uses them.
Text QueueLobbyLabel(Program& program, const Text& reply) {
  JsonDocument document(*program.scripts);
  // The reply is UTF-8, as the profile's is; read as code page 936 a name of three Chinese
  // characters (nine bytes) would take the closing quote into its last character.
  document.Parse(Utf8ToAnsi(reply));
  const Text canStart = document.GetMemberJson("canStartActivity");
  return canStart.empty() ? "false" : canStart;
}

}  // namespace

std::optional<PlayerProfile> ReadPlayerProfile(std::string_view reply) {
  const std::optional<Json> record = ReadJson(reply);
  if (!record) return std::nullopt;
  std::string name = StringMember(*record, "displayName").value_or("");
  // Most accounts now answer an empty display name; their name is the game name and tag.
  if (name.empty()) {
    name = StringMember(*record, "gameName").value_or("");
    const std::string tagLine = StringMember(*record, "tagLine").value_or("");
    if (!name.empty() && !tagLine.empty()) name += "#" + tagLine;
  }
  const std::optional<std::uint64_t> level = CountMember(*record, "summonerLevel");
  const std::optional<std::uint64_t> since = CountMember(*record, "xpSinceLastLevel");
  const std::optional<std::uint64_t> until = CountMember(*record, "xpUntilNextLevel");
  if (name.empty() || !level || !since || !until) return std::nullopt;
  return PlayerProfile{.name = std::move(name),
                       .level = std::to_string(*level),
                       .experience = std::to_string(*since) + "/" + std::to_string(*until)};
}

Bytes BuildPracticeLobbyBody(std::uint32_t teamSize, std::string_view lobbyName) {
  // Written in name order, which for these members is the order the body has always had.
  const Json body = {{"customGameLobby",
                      {{"configuration",
                        {{"gameMode", "PRACTICETOOL"},
                         {"gameMutator", ""},
                         {"gameServerRegion", ""},
                         {"mapId", 11},
                         {"mutators", {{"id", 1}}},
                         {"spectatorPolicy", "AllAllowed"},
                         {"teamSize", teamSize}}},
                       {"lobbyName", TrimAsciiSpaces(lobbyName)},
                       {"lobbyPassword", nullptr}}},
                     {"isCustom", true}};
  return TextToBytes(WriteJson(body));
}

Text BuildQueueLobbyBody(std::uint32_t queueId) {
  return WriteJson(Json{{"queueId", queueId}});
}

void FetchPlayerProfile(Program& program, ClientCredentials credentials) {
  const Text session = SessionOf(credentials);
  program.requests.Post(
      session, [&program, credentials = std::move(credentials)](RequestObject* object) mutable {
        const WebResponse response = Send(object, {.url = BuildProfileUrl(credentials),
                                                   .headers = BuildProfileHeaders(credentials)});
        std::optional<PlayerProfile> profile;
        if (IsSuccess(response)) profile = ReadPlayerProfile(BytesToText(response.body));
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
          services.SetControlUtf8(Control::标签_名, profile->name);
          services.SetControlUtf8(Control::标签_等级, profile->level);
          services.SetControlUtf8(Control::标签_经验, profile->experience);
        });
      });
}

void CreateLobbyByQueue(Program& program) {
  if (!program.services.IsControlEnabled(Control::按钮_根据ID创建)) return;
  const std::optional<std::uint32_t> queueId =
      ReadTypedNumber(program.services.GetControlUtf8(Control::编辑框_queueId), 0, kMaxQueueId);
  if (!queueId) {
    program.services.ShowMessage(kBadQueueId, MessageIcon::kStop);
    return;
  }
  const std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (!credentials) return;
  WebRequest request = LobbyRequest(*credentials);
  request.postText = BuildQueueLobbyBody(*queueId);
  SendLobbyRequest(program, Control::按钮_根据ID创建, *credentials, std::move(request),
                   QueueLobbyLabel);
}

void OpenQueueReference(Program& program) {
  program.services.OpenDocument(kQueueListAddress);
}

void CreatePracticeLobby(Program& program) {
  if (!program.services.IsControlEnabled(Control::按钮_5V5)) return;
  const std::optional<std::uint32_t> teamSize = ReadTypedNumber(
      program.services.GetControlUtf8(Control::编辑框_几), kMinTeamSize, kMaxTeamSize);
  if (!teamSize) {
    program.services.ShowMessage(kBadTeamSize, MessageIcon::kStop);
    return;
  }
  const std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (!credentials) return;
  WebRequest request = LobbyRequest(*credentials);
  // The name goes from the box's UTF-16 to UTF-8 whole, in any script.
  request.postBytes =
      BuildPracticeLobbyBody(*teamSize, program.services.GetControlUtf8(Control::编辑框_名称));
  SendLobbyRequest(program, Control::按钮_5V5, *credentials, std::move(request),
                   PracticeLobbyLabel);
}

}  // namespace tarnwick
