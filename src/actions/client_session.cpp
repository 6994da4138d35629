#include "actions/client_session.h"

#include <string>
#include <utility>

#include "actions/actions.h"
#include "actions/client_api.h"
#include "actions/live_client.h"
#include "text/codepage.h"
#include "web/request_log.h"
#include "web/web_request.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNoBotsItem = "不加电脑";
constexpr std::string_view kBotsLoadingTip = "正在读取游戏客户端提供的电脑…";
constexpr std::string_view kNoBotsTip = "游戏客户端没有提供电脑";
constexpr std::string_view kWindowClosed =
    "游戏客户端的窗口已关闭：客户端在窗口关闭后换了端口，或已不再回答；新的端口要等它的窗口再次"
    "打开后才能知道。";

// A list the session reads once, in the background, so that a click never waits for it:
// `read` makes the reply's record, on the worker (nothing when no reply came, it was not a
// success, or memory ran out on it), and `apply` takes it on the window's thread while the
// session lasts.
template <typename Read, typename Apply>
void ReadInBackground(Program& program, ClientSession& session, SessionRef ref, RequestKind kind,
                      std::string_view path, Read read, Apply apply) {
  const ClientCredentials& pair = session.pair();
  WebRequest request{.url = BuildClientUrl(pair, path), .headers = BuildProfileHeaders(pair)};
  program.requests.Post(session.lane(), [&program, ref = std::move(ref), kind,
                                         request = std::move(request), read = std::move(read),
                                         apply = std::move(apply)](RequestObject* object) mutable {
    decltype(read(std::string_view())) record;
    if (object) {
      try {
        const WebResponse response = SendRecorded(program.requestLog, kind, request, object);
        if (response.status >= 200 && response.status < 300)
          record = read(std::string_view(reinterpret_cast<const char*>(response.body.data()),
                                         response.body.size()));
      } catch (...) {
        // Memory ran out on the reply: as a client that did not answer.
        record = {};
      }
    }
    Deliver(program.services, std::move(ref),
            [record = std::move(record), apply = std::move(apply)](ClientSession& session) mutable {
              apply(session, std::move(record));
            });
  });
}

void AskQueues(Program& program, ClientSession& session, SessionRef ref) {
  session.queuesAsked = true;
  session.queues.clear();
  session.queuesLoading = true;
  ReadInBackground(
      program, session, std::move(ref), RequestKind::kQueueList, kQueueListPath,
      [](std::string_view reply) { return ReadQueueList(reply); },
      [](ClientSession& session, std::vector<QueueEntry> queues) {
        session.queues = std::move(queues);
        session.queuesLoading = false;
      });
}

// The 电脑 drop-down: 不加电脑 first, then what the client offers, in Chinese where known.
void ShowBots(WindowServices& services, const ClientSession& session) {
  std::vector<std::string> items{AnsiToUtf8(kNoBotsItem)};
  for (std::string& label : DifficultyLabels(session.difficulties))
    items.push_back(std::move(label));
  services.SetChoices(Control::下拉框_电脑, items);
}

void AskBots(Program& program, ClientSession& session, SessionRef ref) {
  session.botsAsked = true;
  session.botsLoading = true;
  ReadInBackground(
      program, session, std::move(ref), RequestKind::kBotList, kAvailableBotsPath,
      [](std::string_view reply) { return ReadAvailableBots(reply); },
      [&program](ClientSession& session, std::optional<std::vector<BotChampion>> bots) {
        session.botsLoading = false;
        // A client that did not answer with its list is asked again when it next answers with
        // its player.
        if (!bots) session.botsAsked = false;
        session.bots = std::move(bots).value_or(std::vector<BotChampion>{});
        session.difficulties = OfferedDifficulties(session.bots);
        ShowBots(program.services, session);
      });
}

}  // namespace

std::string WhyNoAnswer(const ClientSession& session) {
  return session.windowClosed ? "\r\n" + AnsiToUtf8(kWindowClosed) : std::string();
}

std::string_view BotsTip(const ClientSession* session) {
  if (!session || session->botsLoading || !session->botsAsked) return kBotsLoadingTip;
  return session->difficulties.empty() ? kNoBotsTip : std::string_view();
}

ClientSession::ClientSession(const FoundClient& client, std::uint64_t serial)
    : client_(client), lane_("client " + std::to_string(serial)) {}

void Deliver(WindowServices& services, SessionRef session,
             std::function<void(ClientSession& session)> routine) {
  services.RunOnWindowThread([session = std::move(session), routine = std::move(routine)] {
    // Sessions end on this thread: one that lives now lives until the routine returns.
    if (const std::shared_ptr<ClientSession> alive = session.lock()) routine(*alive);
  });
}

Sessions::Sessions(Program& program, PlayerRead readPlayer)
    : program_(program), readPlayer_(std::move(readPlayer)) {}

void Sessions::BeginSession(const FoundClient& client) {
  if (current_) EndSession();
  current_ = std::make_shared<ClientSession>(client, ++serial_);
  ReadPlayer(current_);
}

void Sessions::EndSession() {
  current_.reset();
  if (stream_) stream_->Unfollow();
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验,
                              Control::标签_当前ID, Control::下拉框_电脑})
    program_.services.ShowStartText(label);
  ShowStartButton();
}

void Sessions::ReadPlayerAgain() {
  if (current_) ReadPlayer(current_);
}

void Sessions::WindowClosed(bool closed) {
  if (current_) current_->windowClosed = closed;
}

void Sessions::ReadPlayer(SessionRef session, std::function<void()> done) {
  if (readPlayer_) return readPlayer_(*this, std::move(session), std::move(done));
  FetchPlayerProfile(*this, std::move(session), std::move(done));
}

void Sessions::Answered(ClientSession&) {
  if (stream_) stream_->Follow(current_);
  ReadQueues();
  ReadBots();
}

void Sessions::ReadBots() {
  if (current_ && !current_->botsAsked) AskBots(program_, *current_, current_);
}

void Sessions::ShowStartButton() {
  const bool open = current_ && current_->lobbyMade && !current_->requestOut;
  if (open != program_.services.IsControlEnabled(Control::按钮_开始游戏))
    program_.services.EnableControl(Control::按钮_开始游戏, open);
}

void Sessions::ReadQueues() {
  if (current_ && !current_->queuesAsked) AskQueues(program_, *current_, current_);
}

}  // namespace tarnwick
