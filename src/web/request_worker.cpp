#include "web/request_worker.h"

#include "base/com_scope.h"

namespace tarnwick {

RequestWorker::RequestWorker(RequestObjectFactory createObject, std::chrono::milliseconds quiet)
    : createObject_(std::move(createObject)), quiet_(quiet), thread_(&RequestWorker::Run, this) {}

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
    pending_.push_front({std::move(session), std::move(task), true});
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
      for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        if (pending_.front().ahead) break;
        const auto settled = aheadEnded_ + quiet_;
        if (std::chrono::steady_clock::now() >= settled) break;
        wake_.wait_until(lock, settled);
      }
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
    if (next.ahead) {
      const std::lock_guard lock(mutex_);
      aheadEnded_ = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace tarnwick
