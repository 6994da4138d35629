#include "actions/live_client.h"

#include <algorithm>

#include "actions/client_api.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

// After a stream ends, while the client runs; and the first wait after a stream could not be
// opened, doubled at each failure up to the last: a client that offers no stream costs a TLS
// handshake every few minutes, not every second.
constexpr int kReopenMilliseconds = 1000;
constexpr int kMaxRetryMilliseconds = 5 * 60 * 1000;
constexpr std::string_view kPublishedListItem = "在浏览器中打开完整的ID参照表";

WebSocketTarget StreamOf(const ClientCredentials& credentials) {
  return {.host = "127.0.0.1",
          .port = std::atoi(credentials.clientPort.c_str()),
          .path = "/",
          .authorization = ConcatText("Basic ", BuildClientCredentials(credentials))};
}

}  // namespace

LiveClient::LiveClient(Program& program, WebSocketOpener open)
    : program_(program), open_(std::move(open)), thread_(&LiveClient::Run, this) {}

LiveClient::~LiveClient() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void LiveClient::ClientAnswered(const ClientCredentials& credentials) {
  {
    const std::lock_guard lock(mutex_);
    if (wanted_ != credentials) {
      wanted_ = credentials;
      wake_.notify_all();
    }
  }
  if (queuesFor_ == credentials) return;
  // Once per client: the list changes with the client's version, not while it runs.
  queuesFor_ = credentials;
  queues_.clear();
  WebRequest request{
      .url = ConcatText("https://127.0.0.1:", credentials.clientPort, kQueueListPath),
      .headers = BuildProfileHeaders(credentials)};
  program_.requests.Post(ConcatText(credentials.clientPort, ":", credentials.clientPassword),
                         [this, credentials, request = std::move(request)](RequestObject* object) {
                           if (!object) return;
                           const WebResponse response = SendRequest(request, *object);
                           if (response.status < 200 || response.status >= 300) return;
                           std::vector<QueueEntry> queues =
                               ReadQueueList(BytesToText(response.body));
                           program_.services.RunOnWindowThread(
                               [this, credentials, queues = std::move(queues)]() mutable {
                                 if (queuesFor_ == credentials) queues_ = std::move(queues);
                               });
                         });
}

void LiveClient::LobbyMade() {
  lobbyMade_ = true;
}

bool LiveClient::PickQueue() {
  if (queues_.empty() || !queuesFor_ || program_.state.Credentials() != *queuesFor_) return false;
  // The menu's loop runs what waits for the window, a new client's list among it: the choice
  // is read from the list that was shown.
  const std::vector<QueueEntry> offered = queues_;
  std::vector<std::string> items;
  items.reserve(offered.size() + 1);
  for (const QueueEntry& entry : offered) items.push_back(QueueMenuText(entry));
  items.emplace_back(kPublishedListItem);
  const int chosen = program_.services.ShowPopupMenu(Control::按钮_根据ID创建1, items);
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
  // Only the lobby the tool made: one the player makes in the client is none of its business.
  if (lobby && lobbyMade_) {
    if (lobby->canStart) {
      services.SetControlUtf8(Control::标签_当前ID, *lobby->canStart);
    } else {
      services.ShowStartText(Control::标签_当前ID);
      lobbyMade_ = false;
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

// Opens, watches and reopens the stream. A stream is closed outside the lock: closing waits
// for a call of the listener that may be waiting for the lock.
void LiveClient::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point retryAt{};
  int retryMilliseconds = kReopenMilliseconds;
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
        if (ended) retryAt = Clock::now() + std::chrono::milliseconds(kReopenMilliseconds);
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
    if (Clock::now() < retryAt) {
      wake_.wait_until(lock, retryAt);
      continue;
    }
    current_ = *wanted_;
    ended_ = false;
    const ClientCredentials credentials = current_;
    lock.unlock();
    std::unique_ptr<WebSocket> socket = open_(StreamOf(credentials), *this);
    const bool subscribed = socket && socket->Send(SubscribeMessage(kSummonerTopic)) &&
                            socket->Send(SubscribeMessage(kLobbyTopic));
    // Nothing is replayed after a subscription: what changed before it is read once.
    if (subscribed && program_.fetchPlayerProfile)
      program_.fetchPlayerProfile(program_, credentials);
    if (!subscribed) socket.reset();
    lock.lock();
    if (subscribed) {
      socket_ = std::move(socket);
      retryMilliseconds = kReopenMilliseconds;
    } else {
      retryAt = Clock::now() + std::chrono::milliseconds(retryMilliseconds);
      retryMilliseconds = std::min(retryMilliseconds * 2, kMaxRetryMilliseconds);
    }
  }
  std::unique_ptr<WebSocket> socket = std::move(socket_);
  lock.unlock();
}

}  // namespace tarnwick
