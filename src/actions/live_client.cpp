#include "actions/live_client.h"

#include <algorithm>

#include "actions/client_api.h"
#include "text/codepage.h"
#include "web/request_log.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

constexpr std::string_view kPublishedListItem = "在浏览器中打开完整的ID参照表";
constexpr std::string_view kListLoadingItem = "正在读取游戏的队列列表…";
constexpr int kSwitchingProtocols = 101;

WebSocketTarget StreamOf(const ClientCredentials& credentials) {
  return {.host = "127.0.0.1",
          .port = std::atoi(credentials.clientPort.c_str()),
          .path = "/",
          .authorization = ConcatText("Basic ", BuildClientCredentials(credentials))};
}

}  // namespace

std::chrono::milliseconds ReconnectDelay::Failed() {
  const std::chrono::milliseconds wait = next_;
  next_ = std::min(next_ * 2, timings_.maxRetry);
  return wait;
}

std::chrono::milliseconds ReconnectDelay::Ended(std::chrono::milliseconds lived) {
  // A client that takes the subscriptions and hangs up at once would otherwise be asked again
  // every second, each time with a profile read.
  if (lived < timings_.young) return Failed();
  Reset();
  return timings_.reopen;
}

LiveClient::LiveClient(Program& program, WebSocketOpener open, StreamTimings timings)
    : program_(program), open_(std::move(open)), timings_(timings) {}

LiveClient::~LiveClient() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LiveClient::ClientAnswered(const ClientCredentials& credentials) {
  {
    const std::lock_guard lock(mutex_);
    if (wanted_ != credentials) {
      wanted_ = credentials;
      wake_.notify_all();
    }
    if (!thread_.joinable()) thread_ = std::thread(&LiveClient::Run, this);
  }
  if (queuesFor_ != credentials) ReadQueues(credentials);
}

void LiveClient::ReadQueues(const ClientCredentials& credentials) {
  // Once per client: the list changes with the client's version, not while it runs.
  queuesFor_ = credentials;
  queues_.clear();
  queuesLoading_ = true;
  WebRequest request{
      .url = ConcatText("https://127.0.0.1:", credentials.clientPort, kQueueListPath),
      .headers = BuildProfileHeaders(credentials)};
  program_.requests.Post(ConcatText(credentials.clientPort, ":", credentials.clientPassword),
                         [this, credentials, request = std::move(request)](RequestObject* object) {
                           std::vector<QueueEntry> queues;
                           if (object) {
                             const WebResponse response = SendRecorded(
                                 program_.requestLog, RequestKind::kQueueList, request, object);
                             if (response.status >= 200 && response.status < 300)
                               queues = ReadQueueList(BytesToText(response.body));
                           }
                           program_.services.RunOnWindowThread(
                               [this, credentials, queues = std::move(queues)]() mutable {
                                 if (queuesFor_ != credentials) return;
                                 queues_ = std::move(queues);
                                 queuesLoading_ = false;
                               });
                         });
}

void LiveClient::LobbyMade() {
  lobbyMadeFor_ = program_.state.Credentials();
}

bool LiveClient::PickQueue() {
  const ClientCredentials client = program_.state.Credentials();
  if (client == ClientCredentials{}) return false;
  // A click before the list has come: it is read now, and the menu says so rather than send
  // the user to the web page while the client's own list is on its way.
  if (queuesFor_ != client) ReadQueues(client);
  if (queuesLoading_) {
    const int chosen = program_.services.ShowPopupMenu(
        Control::按钮_根据ID创建1, {AnsiToUtf8(kListLoadingItem), AnsiToUtf8(kPublishedListItem)},
        true);
    return chosen != 1;
  }
  // The client offers none, or did not answer with its list.
  if (queues_.empty()) return false;
  // The menu's loop runs what waits for the window, a new client's list among it: the choice
  // is read from the list that was shown.
  const std::vector<QueueEntry> offered = queues_;
  std::vector<std::string> items;
  items.reserve(offered.size() + 1);
  for (const QueueEntry& entry : offered) items.push_back(QueueMenuText(entry));
  // The menu takes UTF-8, as the client's names are; the tool's own text is code page 936.
  items.push_back(AnsiToUtf8(kPublishedListItem));
  const int chosen = program_.services.ShowPopupMenu(Control::按钮_根据ID创建1, items, true);
  if (chosen < 0) return true;
  if (static_cast<std::size_t>(chosen) >= offered.size()) return false;
  program_.services.SetControlText(Control::编辑框_queueId,
                                   std::to_string(offered[static_cast<std::size_t>(chosen)].id));
  return true;
}

std::string LiveClient::QueueName(std::string_view id) {
  return tarnwick::QueueName(queues_, id);
}

std::optional<CustomQueue> LiveClient::PracticeQueue(const ClientCredentials& credentials) {
  if (queuesFor_ != credentials) return std::nullopt;
  return FindPracticeQueue(queues_);
}

void LiveClient::OnMessage(std::string message) {
  std::optional<ClientEvent> event = ReadClientEvent(message);
  if (!event) return;
  const std::lock_guard lock(mutex_);
  if (auto* summoner = std::get_if<SummonerEvent>(&*event)) {
    summoner_ = std::move(*summoner);
  } else {
    lobby_ = std::move(std::get<LobbyEvent>(*event));
  }
  eventsFrom_ = current_;
  if (!applyPosted_) {
    applyPosted_ = true;
    program_.services.RunOnWindowThread([this] { ApplyEvents(); });
  }
}

void LiveClient::ApplyEvents() {
  std::optional<SummonerEvent> summoner;
  std::optional<LobbyEvent> lobby;
  ClientCredentials from;
  {
    const std::lock_guard lock(mutex_);
    summoner.swap(summoner_);
    lobby.swap(lobby_);
    from = eventsFrom_;
    applyPosted_ = false;
  }
  // The client may have ended, or restarted with another pair, since the event came.
  if (program_.state.Credentials() != from) return;
  WindowServices& services = program_.services;
  if (summoner) {
    services.SetControlUtf8(Control::标签_名, summoner->name);
    services.SetControlText(Control::标签_等级, summoner->level);
    services.SetControlText(Control::标签_经验, summoner->experience);
  }
  // Only the lobby the tool made with this client: one the player makes in the client, or in
  // a client started since, is none of its business.
  if (lobby && lobbyMadeFor_ == from) {
    if (lobby->canStart) {
      services.SetControlUtf8(Control::标签_当前ID, *lobby->canStart);
    } else {
      services.ShowStartText(Control::标签_当前ID);
      lobbyMadeFor_.reset();
    }
  }
}

void LiveClient::OnEnded() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  wake_.notify_all();
}

void LiveClient::ReadProfile(const ClientCredentials& credentials) {
  if (!program_.fetchPlayerProfile) return;
  {
    const std::lock_guard lock(mutex_);
    if (rereadFor_ == credentials) {
      rereadAgain_ = true;
      return;
    }
    rereadFor_ = credentials;
    rereadAgain_ = false;
  }
  program_.fetchPlayerProfile(program_, credentials, [this, credentials] {
    bool again = false;
    {
      const std::lock_guard lock(mutex_);
      if (rereadFor_ != credentials) return;
      rereadFor_.reset();
      again = std::exchange(rereadAgain_, false);
    }
    // What changed between the read in flight and the later subscription is read once more.
    if (again) ReadProfile(credentials);
  });
}

// Opens, watches and reopens the stream. A stream is closed outside the lock: closing waits
// for a call of the listener that may be waiting for the lock.
void LiveClient::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point retryAt{};
  Clock::time_point openedAt{};
  ReconnectDelay delay(timings_);
  // The client the delay was built up against: a new one starts without it.
  std::optional<ClientCredentials> tried;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (socket_) {
      if (ended_ || wanted_ != current_) {
        const bool ended = std::exchange(ended_, false);
        std::unique_ptr<WebSocket> socket = std::move(socket_);
        lock.unlock();
        socket.reset();
        lock.lock();
        ended_ = false;
        if (ended) {
          const Clock::time_point now = Clock::now();
          retryAt =
              now +
              delay.Ended(std::chrono::duration_cast<std::chrono::milliseconds>(now - openedAt));
        }
      } else {
        wake_.wait(lock);
      }
      continue;
    }
    if (!wanted_) {
      wake_.wait(lock);
      continue;
    }
    // The client has ended or restarted since it answered: its successor's first answer
    // starts the next stream.
    if (program_.state.Credentials() != *wanted_) {
      wanted_.reset();
      continue;
    }
    if (tried != wanted_) {
      tried = wanted_;
      delay.Reset();
      retryAt = {};
    }
    if (Clock::now() < retryAt) {
      wake_.wait_until(lock, retryAt);
      continue;
    }
    current_ = *wanted_;
    ended_ = false;
    const ClientCredentials credentials = current_;
    lock.unlock();
    const WebSocketTarget target = StreamOf(credentials);
    const Clock::time_point opening = Clock::now();
    std::unique_ptr<WebSocket> socket = open_(target, *this);
    const bool subscribed = socket && socket->Send(SubscribeMessage(kSummonerTopic)) &&
                            socket->Send(SubscribeMessage(kLobbyTopic));
    // The stream's upgrade is an exchange of its own: 101 when it was taken.
    program_.requestLog.Record(
        RequestKind::kEventStream,
        {.host = target.host,
         .port = target.port,
         .status = subscribed ? kSwitchingProtocols : 0,
         .failure = subscribed ? RequestFailure::kNone : RequestFailure::kOther,
         .milliseconds =
             std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opening).count(),
         .when = SystemTimeNow()});
    // Nothing is replayed after a subscription: what changed before it is read once.
    if (subscribed) ReadProfile(credentials);
    if (!subscribed) socket.reset();
    lock.lock();
    if (subscribed) {
      socket_ = std::move(socket);
      openedAt = Clock::now();
    } else {
      retryAt = Clock::now() + delay.Failed();
    }
  }
  std::unique_ptr<WebSocket> socket = std::move(socket_);
  lock.unlock();
}

}  // namespace tarnwick
