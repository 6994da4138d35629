#include "web/request_worker.h"

#include <algorithm>

#include "base/com_scope.h"

namespace tarnwick {

RequestWorker::RequestWorker(RequestObjectFactory createObject)
    : createObject_(std::move(createObject)), thread_(&RequestWorker::Run, this) {}

RequestWorker::~RequestWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
    if (running_) running_->Abort();
  }
  wake_.notify_one();
  thread_.join();
}

void RequestWorker::Post(Text session, Task task) {
  {
    const std::lock_guard lock(mutex_);
    EndSessionsOtherThan(session);
    pending_.push_back({std::move(session), std::move(task), false});
  }
  wake_.notify_one();
}

void RequestWorker::PostAhead(Text session, Task task) {
  {
    const std::lock_guard lock(mutex_);
    EndSessionsOtherThan(session);
    const auto firstPosted = std::find_if(pending_.begin(), pending_.end(),
                                          [](const Pending& pending) { return !pending.ahead; });
    pending_.insert(firstPosted, {std::move(session), std::move(task), true});
  }
  wake_.notify_one();
}

void RequestWorker::EndSessionsOtherThan(const Text& session) {
  latestSession_ = session;
  if (running_ && runningSession_ != session) running_->Abort();
}

void RequestWorker::Run() {
  const ComScope components = BeginCom();
  std::shared_ptr<RequestObject> object;
  Text objectSession;
  for (;;) {
    Pending next;
    bool ended = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      next = std::move(pending_.front());
      pending_.pop_front();
      ended = next.session != latestSession_;
    }
    if (!ended && (!object || next.session != objectSession)) {
      object.reset();
      object = createObject_();
      objectSession = next.session;
    }
    {
      // A session may have ended while the object was made.
      const std::lock_guard lock(mutex_);
      running_ = ended ? nullptr : object;
      runningSession_ = next.session;
      if (running_ && (stopping_ || next.session != latestSession_)) running_->Abort();
    }
    try {
      next.task(ended ? nullptr : object.get());
    } catch (...) {
      // A task that fails ends alone; the worker goes on with the next. Tasks answer their
      // own failures, this is the last guard.
    }
    {
      // An object aborted with its session serves no later task.
      const std::lock_guard lock(mutex_);
      running_.reset();
      if (!ended && next.session != latestSession_) object.reset();
    }
  }
}

}  // namespace tarnwick
