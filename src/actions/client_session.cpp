#include "actions/client_session.h"

#include <string>
#include <utility>

#include "actions/actions.h"
#include "actions/client_api.h"
#include "actions/live_client.h"
#include "web/request_log.h"
#include "web/web_request.h"

namespace tarnwick {

namespace {

// Once per session, in the background: a click never waits for it.
void AskQueues(Program& program, ClientSession& session, SessionRef ref) {
  session.queuesAsked = true;
  session.queues.clear();
  session.queuesLoading = true;
  const ClientCredentials& pair = session.pair();
  WebRequest request{.url = ConcatText("https://127.0.0.1:", pair.clientPort, kQueueListPath),
                     .headers = BuildProfileHeaders(pair)};
  program.requests.Post(
      session.lane(), [&program, ref = std::move(ref),
                       request = std::move(request)](RequestObject* object) mutable {
        std::vector<QueueEntry> queues;
        if (object) {
          const WebResponse response =
              SendRecorded(program.requestLog, RequestKind::kQueueList, request, object);
          if (response.status >= 200 && response.status < 300)
            queues = ReadQueueList(BytesToText(response.body));
        }
        Deliver(program.services, std::move(ref),
                [queues = std::move(queues)](ClientSession& session) mutable {
                  session.queues = std::move(queues);
                  session.queuesLoading = false;
                });
      });
}

}  // namespace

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
  for (const Control label :
       {Control::标签_名, Control::标签_等级, Control::标签_经验, Control::标签_当前ID})
    program_.services.ShowStartText(label);
}

void Sessions::ReadPlayerAgain() {
  if (current_) ReadPlayer(current_);
}

void Sessions::ReadPlayer(SessionRef session, std::function<void()> done) {
  if (readPlayer_) return readPlayer_(*this, std::move(session), std::move(done));
  FetchPlayerProfile(*this, std::move(session), std::move(done));
}

void Sessions::Answered(ClientSession&) {
  if (stream_) stream_->Follow(current_);
  ReadQueues();
}

void Sessions::ReadQueues() {
  if (current_ && !current_->queuesAsked) AskQueues(program_, *current_, current_);
}

}  // namespace tarnwick
