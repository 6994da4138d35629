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
  }
  wake_.notify_one();
  thread_.join();
}

void RequestWorker::Post(Text session, Task task) {
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back({std::move(session), std::move(task), false});
  }
  wake_.notify_one();
}

void RequestWorker::PostAhead(Text session, Task task) {
  {
    const std::lock_guard lock(mutex_);
    const auto firstPosted = std::find_if(pending_.begin(), pending_.end(),
                                          [](const Pending& pending) { return !pending.ahead; });
    pending_.insert(firstPosted, {std::move(session), std::move(task), true});
  }
  wake_.notify_one();
}

void RequestWorker::Run() {
  const ComScope components = BeginCom();
  std::shared_ptr<RequestObject> object;
  Text objectSession;
  for (;;) {
    Pending next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    if (!object || next.session != objectSession) {
      object.reset();
      object = createObject_();
      objectSession = next.session;
    }
    try {
      next.task(object.get());
    } catch (...) {
      // A task that fails ends alone; the worker goes on with the next.
    }
  }
}

}  // namespace tarnwick
