#include "actions/actions.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "actions/bot_plan.h"
#include "actions/client_api.h"
#include "actions/lobby_outcome.h"
#include "actions/lobby_start.h"
#include "actions/typed_number.h"
#include "client/credentials.h"
#include "json/json_document.h"
#include "json/json_reader.h"
#include "text/codepage.h"
#include "web/request_log.h"
#include "web/size_limits.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

// What both lobby labels show for a request that failed; short enough to need no memory.
constexpr const char* kFailedLabel = "false";
// The script engine costs far more than a reply's size: a lobby reply with a string member of
// 1 MB took the tool's working set from 40 MB to 455 MB (the engine's regular expressions
// keep state per character). The client's lobby replies are a few kilobytes, a full lobby
// about 15 KB; a longer one is not handed to the engine.
constexpr std::size_t kMaxScriptReplyBytes = 256 * 1024;
// The queue list the game's maker publishes on its developer documentation site, over HTTPS
// so that nothing on the way can change what the browser shows.
constexpr std::string_view kQueueListAddress =
    "https://static.developer.riotgames.com/docs/lol/queues.json";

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

// A JSON object whose members keep the order given, each value JSON text already: the one
// JSON type of the program keeps its members in name order.
std::string ObjectInOrder(std::initializer_list<std::pair<std::string_view, std::string>> members) {
  std::string object = "{";
  for (const auto& [name, value] : members) {
    if (object.size() > 1) object += ',';
    object += WriteJson(name);
    object += ':';
    object += value;
  }
  object += '}';
  return object;
}

// Each request's outcome is kept for the diagnosis.
WebResponse Send(Program& program, RequestKind kind, RequestObject* object,
                 const WebRequest& request) {
  return SendRecorded(program.requestLog, kind, request, object);
}

// The body read in place: a reply may be megabytes, and each copy of it costs as much.
std::string_view BodyText(const WebResponse& response) {
  return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

bool IsSuccess(const WebResponse& response) {
  return response.status >= 200 && response.status < 300;
}

WebRequest LobbyRequest(const ClientCredentials& credentials) {
  return {.url = BuildLobbyUrl(credentials),
          .method = HttpMethod::kPost,
          .headers = BuildLobbyHeaders(credentials)};
}

// The status the client answered with, also for a reply too large to be read.
int StatusOf(const WebResponse& response, RequestObject* object) {
  return response.status != 0 ? response.status : (object ? object->RefusedReplyStatus() : 0);
}

bool IsRefusal(int status) {
  return status >= 400 && status < 600;
}

LobbyOutcome OutcomeOf(const WebResponse& response, RequestObject* object) {
  return {.transport = LobbyTransportOf(response.status,
                                        object ? object->Failure() : RequestFailure::kOther),
          .status = StatusOf(response, object),
          .body = BodyText(response)};
}

Text PracticeLobbyLabel(Program& program, std::string_view reply);

// What a practice click with a difficulty chosen fills the lobby with.
struct BotFilling {
  std::uint32_t teamSize = 0;
  std::string difficulty;  // the client's own word
  std::vector<BotChampion> champions;
};

// A fresh botUuid: unique among the bots of a lobby, which is all the client asks of it. Seeded
// from where the system placed this program's data, which differs between its runs; nothing
// here needs to be secret.
std::string NewBotUuid() {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  static std::mt19937_64 random(
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&mutex)));
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t value = random();
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
  }
  return UuidFromBytes(bytes);
}

// On the worker, after the lobby was made: one request per bot, in the plan's order, until
// one is refused or the session the click was for has ended. `lobby` is the lobby's record as
// the client answered it; `label` becomes the lobby's own state after the bots. Returns the
// words for the tooltip.
std::string FillWithBots(Program& program, RequestObject* object, const ClientCredentials& pair,
                         const SessionRef& session, std::string_view lobby,
                         const BotFilling& filling, Text& label) {
  std::optional<CustomLobbyTeams> teams = ReadCustomLobbyTeams(lobby);
  BotFillOutcome fill;
  WebResponse response;
  const WebRequest read{.url = BuildClientUrl(pair, kLobbyPath),
                        .headers = BuildProfileHeaders(pair)};
  if (!teams) {
    response = Send(program, RequestKind::kBots, object, read);
    if (IsSuccess(response)) teams = ReadCustomLobbyTeams(BodyText(response));
  }
  if (!teams) {
    fill.stoppedBy =
        LobbyOutcome{.transport = LobbyTransportOf(
                         response.status, object ? object->Failure() : RequestFailure::kOther),
                     .status = response.status,
                     .body = BodyText(response)};
    return DescribeBotFilling(fill);
  }
  const BotPlan plan =
      PlanBots(*teams, filling.teamSize, filling.champions, filling.difficulty, NewBotUuid);
  fill.wanted = plan.wanted;
  fill.planned = plan.bots.size();
  for (const BotRequest& bot : plan.bots) {
    // Nothing more goes to a client the player has left.
    if (session.expired()) break;
    WebRequest add{.url = BuildClientUrl(pair, kAddBotPath),
                   .method = HttpMethod::kPost,
                   .headers = BuildLobbyHeaders(pair)};
    add.postText = BotRequestBody(bot);
    response = Send(program, RequestKind::kBots, object, add);
    if (!IsSuccess(response)) {
      fill.stoppedBy =
          LobbyOutcome{.transport = LobbyTransportOf(
                           response.status, object ? object->Failure() : RequestFailure::kOther),
                       .status = response.status,
                       .body = BodyText(response)};
      break;
    }
    ++fill.added;
  }
  std::string words = DescribeBotFilling(fill);
  // The lobby's own state, with the bots it has now.
  if (!plan.bots.empty() && !session.expired()) {
    response = Send(program, RequestKind::kBots, object, read);
    if (IsSuccess(response)) label = PracticeLobbyLabel(program, BodyText(response));
  }
  return words;
}

// Sends the lobby request on the worker while the window goes on; the button that asked
// stays disabled until the answer is shown, so that one click makes one lobby. Each of
// `forms` after the first is sent only when the client refused the one before with an error
// status: a refused body made no lobby, while a request that failed on the way may have made
// one, so that is the answer. `labelFor` reads only a reply whose status says a lobby was made.
// With `filling`, the lobby made is filled with bots before the answer shows, so that one
// click makes one lobby and at most one set of bots. The profile fetch that every click starts
// follows the lobby's answer, so that it does not compete, from the other thread, with the
// request the user waits for. The session keeps the words for what happened to the last form
// sent.
void SendLobbyRequest(Program& program, Sessions& sessions, Control button,
                      std::vector<WebRequest> forms,
                      Text (*labelFor)(Program& program, std::string_view reply),
                      std::optional<BotFilling> filling = std::nullopt) {
  ClientSession* session = sessions.current();
  if (!session) return;
  session->requestOut = true;
  sessions.ShowStartButton();
  program.requests.PostAhead(
      session->lane(),
      [&program, &sessions, button, labelFor, ref = sessions.currentRef(), pair = session->pair(),
       forms = std::move(forms), filling = std::move(filling)](RequestObject* object) mutable {
        Text label;
        std::string outcome;
        bool made = false;
        bool answered = false;
        try {
          WebResponse response;
          LobbyOutcome answer;
          for (const WebRequest& request : forms) {
            response = Send(program,
                            button == Control::按钮_5V5 ? RequestKind::kPracticeLobby
                                                        : RequestKind::kQueueLobby,
                            object, request);
            // A refusal too large to read is a refusal all the same.
            answer = OutcomeOf(response, object);
            if (!IsRefusal(answer.status)) break;
          }
          made = IsSuccess(response);
          answered = answer.transport != LobbyTransport::kNoAnswer;
          // An error reply made no lobby, whatever it holds: a 500 carrying canStartActivity
          // true is still a refusal.
          label = made ? labelFor(program, BodyText(response)) : Text(kFailedLabel);
          outcome = DescribeLobbyOutcome(answer);
          if (made && filling)
            outcome += "\r\n" + FillWithBots(program, object, pair, ref, BodyText(response),
                                             *filling, label);
        } catch (...) {
          // Memory ran out on the reply: the user still gets the failure and the button.
          label = kFailedLabel;
          outcome.clear();
        }
        Deliver(program.services, ref,
                [&program, &sessions, ref, label = std::move(label), outcome = std::move(outcome),
                 made, answered](ClientSession& session) mutable {
                  program.services.SetControlText(Control::标签_当前ID, label);
                  if (!answered && !outcome.empty()) outcome += WhyNoAnswer(session);
                  session.lobbyTip = std::move(outcome);
                  session.requestOut = false;
                  if (made) session.lobbyMade = true;
                  sessions.ShowStartButton();
                  sessions.ReadPlayer(ref);
                });
        // Whoever the answer was for, the button is the window's.
        program.services.RunOnWindowThread(
            [&program, button] { program.services.EnableControl(button, true); });
      });
  // The answer is shown on this thread after this handler, so it always enables the button
  // after this.
  program.services.EnableControl(button, false);
}

Text PracticeLobbyLabel(Program&, std::string_view reply) {
  return ReadCanStartActivity(reply) ? "true" : kFailedLabel;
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

std::optional<PlayerProfile> ReadPlayerProfile(std::string_view reply) {
  // Whatever reply the request layer took is read: a record it let through is not refused for
  // its size here.
  const std::optional<Json> record = ReadJson(reply, {.maxBytes = kMaxReplyBytes});
  if (!record) return std::nullopt;
  return ReadSummonerRecord(*record);
}

Bytes BuildPracticeLobbyBody(std::uint32_t teamSize, std::string_view lobbyName,
                             const std::optional<CustomQueue>& queue) {
  const std::string_view name = TrimAsciiSpaces(lobbyName);
  if (queue) {
    // Newer clients refuse a custom lobby that names no queue of theirs. Which members beyond
    // the queue they need is not known, so the body is the one a client of September 2026 is
    // known to have accepted, member for member and in its order; only the queue, the team
    // size and the name are the lobby's own, and it has no password.
    const std::string configuration = ObjectInOrder({
        {"gameMode", WriteJson(queue->gameMode)},
        {"gameMutator", WriteJson("")},
        {"gameServerRegion", WriteJson("")},
        {"mapId", WriteJson(queue->mapId)},
        {"mutators", ObjectInOrder({{"id", WriteJson(queue->id)}})},
        {"spectatorPolicy", WriteJson("AllAllowed")},
        {"spectatorDelayEnabled", WriteJson(true)},
        {"teamSize", WriteJson(teamSize)},
        {"hidePublicly", WriteJson(false)},
        {"aramMapMutator", WriteJson("NONE")},
    });
    return TextToBytes(ObjectInOrder({
        {"customGameLobby", ObjectInOrder({
                                {"configuration", configuration},
                                {"lobbyName", WriteJson(name)},
                                {"hidePublicly", WriteJson(false)},
                                {"lobbyPassword", WriteJson(nullptr)},
                            })},
        {"queueId", WriteJson(queue->id)},
    }));
  }
  // The body older clients take, in name order as it has always been written.
  const Json body = {{"customGameLobby",
                      {{"configuration",
                        {{"gameMode", "PRACTICETOOL"},
                         {"gameMutator", ""},
                         {"gameServerRegion", ""},
                         {"mapId", 11},
                         {"mutators", {{"id", 1}}},
                         {"spectatorPolicy", "AllAllowed"},
                         {"teamSize", teamSize}}},
                       {"lobbyName", name},
                       {"lobbyPassword", nullptr}}},
                     {"isCustom", true}};
  return TextToBytes(WriteJson(body));
}

bool ReadCanStartActivity(std::string_view reply) {
  const std::optional<Json> lobby = ReadJson(reply, {.maxBytes = kMaxReplyBytes});
  if (!lobby || !lobby->is_object()) return false;
  const auto canStart = lobby->find("canStartActivity");
  return canStart != lobby->end() && *canStart == true;
}

Text BuildQueueLobbyBody(std::uint32_t queueId) {
  return WriteJson(Json{{"queueId", queueId}});
}

void FetchPlayerProfile(Sessions& sessions, SessionRef session, std::function<void()> done) {
  const std::shared_ptr<ClientSession> alive = session.lock();
  if (!alive) {
    if (done) done();
    return;
  }
  Program& program = sessions.program();
  program.requests.Post(alive->lane(), [&program, &sessions, session = std::move(session),
                                        pair = alive->pair(),
                                        done = std::move(done)](RequestObject* object) mutable {
    std::optional<PlayerProfile> profile;
    try {
      const WebResponse response =
          Send(program, RequestKind::kProfile, object,
               {.url = BuildProfileUrl(pair), .headers = BuildProfileHeaders(pair)});
      if (IsSuccess(response)) profile = ReadPlayerProfile(BodyText(response));
    } catch (...) {
      // Memory ran out on the reply: the labels go back to their start texts.
      profile.reset();
    }
    if (done) done();
    // The client may have ended, or restarted with another pair, while the request was out:
    // its session is gone then, and the answer with it.
    Deliver(
        program.services, std::move(session),
        [&program, &sessions, profile = std::move(profile)](ClientSession& session) {
          WindowServices& services = program.services;
          if (!profile) {
            for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
              services.ShowStartText(label);
            return;
          }
          program.state.RememberPlayer(session.pair(), profile->name);
          services.SetControlUtf8(Control::标签_名, profile->name);
          services.SetControlUtf8(Control::标签_等级, profile->level);
          services.SetControlUtf8(Control::标签_经验, profile->experience);
          sessions.Answered(session);
        });
  });
}

namespace {

void SendQueueLobby(Program& program, Sessions& sessions) {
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
  std::vector<WebRequest> forms;
  forms.push_back(std::move(request));
  SendLobbyRequest(program, sessions, Control::按钮_根据ID创建, std::move(forms), QueueLobbyLabel);
}

}  // namespace

void CreateLobbyByQueue(Program& program, Sessions& sessions) {
  SendQueueLobby(program, sessions);
}

namespace {

constexpr std::string_view kPublishedListItem = "在浏览器中打开完整的ID参照表";
constexpr std::string_view kListLoadingItem = "正在读取游戏的队列列表…";

// Offers the followed client's queues to choose from; false when there are none to offer, or
// the published list was chosen instead.
bool PickQueue(Program& program, Sessions& sessions) {
  ClientSession* session = sessions.current();
  if (!session) return false;
  // A click before the list has come: it is read now, and the menu says so rather than send
  // the user to the web page while the client's own list is on its way.
  sessions.ReadQueues();
  if (session->queuesLoading) {
    const int chosen = program.services.ShowPopupMenu(
        Control::按钮_根据ID创建1, {AnsiToUtf8(kListLoadingItem), AnsiToUtf8(kPublishedListItem)},
        true);
    return chosen != 1;
  }
  // The client offers none, or did not answer with its list.
  if (session->queues.empty()) return false;
  // The menu's loop runs what waits for the window, a new client's list among it: the choice
  // is read from the list that was shown.
  const std::vector<QueueEntry> offered = session->queues;
  std::vector<std::string> items;
  items.reserve(offered.size() + 1);
  for (const QueueEntry& entry : offered) items.push_back(QueueMenuText(entry));
  // The menu takes UTF-8, as the client's names are; the tool's own text is code page 936.
  items.push_back(AnsiToUtf8(kPublishedListItem));
  const int chosen = program.services.ShowPopupMenu(Control::按钮_根据ID创建1, items, true);
  if (chosen < 0) return true;
  if (static_cast<std::size_t>(chosen) >= offered.size()) return false;
  program.services.SetControlText(Control::编辑框_queueId,
                                  std::to_string(offered[static_cast<std::size_t>(chosen)].id));
  return true;
}

}  // namespace

// The client's own list when it has been read; the published one otherwise, or when chosen.
void OpenQueueReference(Program& program, Sessions& sessions) {
  if (PickQueue(program, sessions)) return;
  program.services.OpenDocument(kQueueListAddress);
}

std::string QueueNameOf(const Sessions& sessions, std::string_view id) {
  const ClientSession* session = sessions.current();
  return session ? QueueName(session->queues, id) : std::string();
}

namespace {

void SendPracticeLobby(Program& program, Sessions& sessions) {
  if (!program.services.IsControlEnabled(Control::按钮_5V5)) return;
  const std::optional<std::uint32_t> teamSize = ReadTypedNumber(
      program.services.GetControlUtf8(Control::编辑框_几), kMinTeamSize, kMaxTeamSize);
  if (!teamSize) {
    program.services.ShowMessage(kBadTeamSize, MessageIcon::kStop);
    return;
  }
  const std::optional<ClientCredentials> credentials = ReadClientCredentials(program);
  if (!credentials) return;
  // The name goes from the box's UTF-16 to UTF-8 whole, in any script.
  const std::string name = program.services.GetControlUtf8(Control::编辑框_名称);
  // Clients since September 2026 take only a body that names their custom queue, older ones
  // only the older body. The client's own list decides which goes first when it has been
  // read; the click never waits for it, and a refusal brings the other form.
  const ClientSession* session = sessions.current();
  const std::optional<CustomQueue> listed =
      session && !session->queuesLoading ? FindPracticeQueue(session->queues) : std::nullopt;
  Bytes newer = BuildPracticeLobbyBody(*teamSize, name, listed.value_or(kKnownPracticeQueue));
  Bytes older = BuildPracticeLobbyBody(*teamSize, name);
  std::vector<WebRequest> forms(2, LobbyRequest(*credentials));
  forms[0].postBytes = std::move(listed ? newer : older);
  forms[1].postBytes = std::move(listed ? older : newer);
  // 不加电脑, the first item, makes the lobby alone; any other, the bots of that difficulty.
  std::optional<BotFilling> filling;
  const int chosen = program.services.ChosenIndex(Control::下拉框_电脑);
  if (session && chosen > 0 && static_cast<std::size_t>(chosen) <= session->difficulties.size())
    filling = BotFilling{.teamSize = *teamSize,
                         .difficulty = session->difficulties[static_cast<std::size_t>(chosen) - 1],
                         .champions = session->bots};
  SendLobbyRequest(program, sessions, Control::按钮_5V5, std::move(forms), PracticeLobbyLabel,
                   std::move(filling));
}

}  // namespace

void CreatePracticeLobby(Program& program, Sessions& sessions) {
  SendPracticeLobby(program, sessions);
}

void StartChampSelect(Program& program, Sessions& sessions) {
  ClientSession* session = sessions.current();
  if (!session || !session->lobbyMade || session->requestOut) return;
  session->requestOut = true;
  sessions.ShowStartButton();
  const ClientCredentials& pair = session->pair();
  WebRequest request{.url = BuildClientUrl(pair, kStartChampSelectPath),
                     .method = HttpMethod::kPost,
                     .headers = BuildLobbyHeaders(pair)};
  program.requests.PostAhead(
      session->lane(), [&program, &sessions, ref = sessions.currentRef(),
                        request = std::move(request)](RequestObject* object) {
        bool started = false;
        std::string words;
        try {
          const WebResponse response = Send(program, RequestKind::kStart, object, request);
          const LobbyOutcome outcome{
              .transport = LobbyTransportOf(response.status,
                                            object ? object->Failure() : RequestFailure::kOther),
              .status = response.status,
              .body = BodyText(response)};
          started = StartedChampSelect(outcome);
          words = DescribeStartOutcome(outcome);
        } catch (...) {
          // Memory ran out on the reply: the start is told as failed.
          started = false;
          words.clear();
        }
        Deliver(program.services, ref,
                [&program, &sessions, started,
                 words = std::move(words)](ClientSession& session) mutable {
                  if (!started) program.services.SetControlText(Control::标签_当前ID, kFailedLabel);
                  session.lobbyTip = std::move(words);
                  session.requestOut = false;
                  sessions.ShowStartButton();
                });
      });
}

}  // namespace tarnwick
