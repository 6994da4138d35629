#include "web/request_worker.h"

namespace tarnwick {

RequestWorker::RequestWorker(RequestObjectFactory createObject)
    : createObject_(std::move(createObject)) {}

RequestWorker::~RequestWorker() {
  {
    const std::lock_guard lock(lock_);
    stopping_ = true;
    for (Lane* lane : {&user_, &background_}) {
      lane->pending.clear();
      if (lane->running) lane->running->Abort();
    }
  }
  lock_.WakeAll();
  for (Lane* lane : {&user_, &background_})
    if (lane->thread.joinable()) lane->thread.join();
}

void RequestWorker::Post(Text session, Task task) {
  Queue(background_, std::move(session), std::move(task));
}

void RequestWorker::PostAhead(Text session, Task task) {
  Queue(user_, std::move(session), std::move(task));
}

void RequestWorker::Queue(Lane& lane, Text session, Task task) {
  {
    const std::lock_guard lock(lock_);
    // Posted by a task that finishes while the worker is destroyed: dropped, as those that
    // wait are, and no thread starts that the destructor would not join.
    if (stopping_) return;
    latestSession_ = session;
    for (Lane* other : {&user_, &background_})
      if (other->running && other->runningSession != session) other->running->Abort();
    lane.pending.push_back({std::move(session), std::move(task)});
    if (!lane.thread.joinable())
      lane.thread = std::thread(&RequestWorker::Run, this, std::ref(lane));
  }
  lock_.WakeAll();
}

void RequestWorker::Run(Lane& lane) {
  std::shared_ptr<RequestObject> object;
  Text objectSession;
  for (;;) {
    Pending next;
    bool ended = false;
    {
      std::unique_lock lock(lock_);
      while (!stopping_ && lane.pending.empty()) lock_.Wait();
      if (stopping_) return;
      next = std::move(lane.pending.front());
      lane.pending.pop_front();
      ended = next.session != latestSession_;
    }
    if (!ended && (!object || next.session != objectSession)) {
      object.reset();
      object = createObject_();
      objectSession = next.session;
    }
    {
      // A session may have ended while the object was made.
      const std::lock_guard lock(lock_);
      lane.running = ended ? nullptr : object;
      lane.runningSession = next.session;
      if (lane.running && (stopping_ || next.session != latestSession_)) lane.running->Abort();
    }
    try {
      next.task(ended ? nullptr : object.get());
    } catch (...) {
      // A task that fails ends alone; the thread goes on with the next. Tasks answer their
      // own failures, this is the last guard.
    }
    {
      // An object aborted with its session serves no later task.
      const std::lock_guard lock(lock_);
      lane.running.reset();
      if (!ended && next.session != latestSession_) object.reset();
    }
  }
}

}  // namespace tarnwick
