#include "actions/live_client.h"

#include <algorithm>

#include "actions/client_api.h"
#include "text/codepage.h"
#include "web/request_log.h"
#include "web/web_request.h"

namespace tarnwick {
namespace {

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

bool LiveClient::Target::Is(const Target& other) const {
  return !session.owner_before(other.session) && !other.session.owner_before(session);
}

LiveClient::LiveClient(Sessions& sessions, WebSocketOpener open, StreamTimings timings)
    : sessions_(sessions),
      program_(sessions.program()),
      open_(std::move(open)),
      timings_(timings) {}

LiveClient::~LiveClient() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LiveClient::Follow(const std::shared_ptr<ClientSession>& session) {
  Target target{session, session->pair()};
  const std::lock_guard lock(mutex_);
  if (wanted_ && wanted_->Is(target)) return;
  wanted_ = std::move(target);
  wake_.notify_all();
  if (!thread_.joinable()) thread_ = std::thread(&LiveClient::Run, this);
}

void LiveClient::Unfollow() {
  const std::lock_guard lock(mutex_);
  if (!wanted_) return;
  wanted_.reset();
  wake_.notify_all();
}

void LiveClient::OnMessage(std::string message) {
  std::optional<ClientEvent> event = ReadClientEvent(message);
  if (!event) return;
  const std::lock_guard lock(mutex_);
  if (!current_) return;
  if (auto* summoner = std::get_if<SummonerEvent>(&*event)) {
    summoner_ = std::move(*summoner);
  } else {
    lobby_ = std::move(std::get<LobbyEvent>(*event));
  }
  eventsFrom_ = current_->session;
  if (!applyPosted_) {
    applyPosted_ = true;
    program_.services.RunOnWindowThread([this] { ApplyEvents(); });
  }
}

void LiveClient::ApplyEvents() {
  std::optional<SummonerEvent> summoner;
  std::optional<LobbyEvent> lobby;
  SessionRef from;
  {
    const std::lock_guard lock(mutex_);
    summoner.swap(summoner_);
    lobby.swap(lobby_);
    from = std::move(eventsFrom_);
    applyPosted_ = false;
  }
  // The session the events came for may have ended since; then they are nobody's.
  const std::shared_ptr<ClientSession> session = from.lock();
  if (!session) return;
  WindowServices& services = program_.services;
  if (summoner) {
    services.SetControlUtf8(Control::标签_名, summoner->name);
    services.SetControlText(Control::标签_等级, summoner->level);
    services.SetControlText(Control::标签_经验, summoner->experience);
  }
  // Only the lobby the tool made with this client: one the player makes in the client, or in
  // a client started since, is none of its business.
  if (lobby && session->lobbyMade) {
    if (lobby->canStart) {
      services.SetControlUtf8(Control::标签_当前ID, *lobby->canStart);
    } else {
      services.ShowStartText(Control::标签_当前ID);
      session->lobbyMade = false;
      sessions_.ShowStartButton();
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

void LiveClient::ReadProfile(const Target& target) {
  {
    const std::lock_guard lock(mutex_);
    if (rereadFor_ && rereadFor_->Is(target)) {
      rereadAgain_ = true;
      return;
    }
    rereadFor_ = target;
    rereadAgain_ = false;
  }
  sessions_.ReadPlayer(target.session, [this, target] {
    bool again = false;
    {
      const std::lock_guard lock(mutex_);
      if (!rereadFor_ || !rereadFor_->Is(target)) return;
      rereadFor_.reset();
      again = std::exchange(rereadAgain_, false);
    }
    // What changed between the read in flight and the later subscription is read once more.
    if (again) ReadProfile(target);
  });
}

// Opens, watches and reopens the stream. A stream is closed outside the lock: closing waits
// for a call of the listener that may be waiting for the lock.
void LiveClient::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point retryAt{};
  Clock::time_point openedAt{};
  ReconnectDelay delay(timings_);
  // The session the delay was built up against: a new one starts without it.
  std::optional<Target> tried;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (socket_) {
      if (ended_ || !wanted_ || !wanted_->Is(*current_)) {
        const bool ended = std::exchange(ended_, false);
        std::unique_ptr<WebSocket> socket = std::move(socket_);
        lock.unlock();
        socket.reset();
        lock.lock();
        ended_ = false;
        current_.reset();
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
    // The session has ended since it answered: its successor's first answer starts the next
    // stream.
    if (wanted_ && wanted_->session.expired()) wanted_.reset();
    if (!wanted_) {
      wake_.wait(lock);
      continue;
    }
    if (!tried || !tried->Is(*wanted_)) {
      tried = wanted_;
      delay.Reset();
      retryAt = {};
    }
    if (Clock::now() < retryAt) {
      wake_.wait_until(lock, retryAt);
      continue;
    }
    current_ = wanted_;
    ended_ = false;
    const Target target = *current_;
    lock.unlock();
    const WebSocketTarget address = StreamOf(target.pair);
    const Clock::time_point opening = Clock::now();
    std::unique_ptr<WebSocket> socket = open_(address, *this);
    const bool subscribed = socket && socket->Send(SubscribeMessage(kSummonerTopic)) &&
                            socket->Send(SubscribeMessage(kLobbyTopic));
    // The stream's upgrade is an exchange of its own: 101 when it was taken.
    program_.requestLog.Record(
        RequestKind::kEventStream,
        {.host = address.host,
         .port = address.port,
         .status = subscribed ? kSwitchingProtocols : 0,
         .failure = subscribed ? RequestFailure::kNone : RequestFailure::kOther,
         .milliseconds =
             std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opening).count(),
         .when = SystemTimeNow()});
    // Nothing is replayed after a subscription: what changed before it is read once.
    if (subscribed) ReadProfile(target);
    if (!subscribed) socket.reset();
    lock.lock();
    if (subscribed) {
      socket_ = std::move(socket);
      openedAt = Clock::now();
    } else {
      current_.reset();
      retryAt = Clock::now() + delay.Failed();
    }
  }
  std::unique_ptr<WebSocket> socket = std::move(socket_);
  lock.unlock();
}

}  // namespace tarnwick
