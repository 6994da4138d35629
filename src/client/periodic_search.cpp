#include "client/periodic_search.h"

namespace tarnwick {

PeriodicSearch::PeriodicSearch(std::function<void()> look, int periodMs)
    : look_(std::move(look)), periodMs_(periodMs) {}

PeriodicSearch::~PeriodicSearch() {
  std::thread thread;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
}

void PeriodicSearch::Resume() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    running_ = true;
    ++resumes_;
    if (!threadRuns_) {
      // A thread that ended at a pause has let go of the lock and only returns: the wait for
      // it is short, and never for the caller's own thread, which would still run.
      if (thread_.joinable()) thread_.join();
      threadRuns_ = true;
      thread_ = std::thread(&PeriodicSearch::Run, this);
    }
  }
  wake_.notify_all();
}

void PeriodicSearch::Pause() {
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
}

void PeriodicSearch::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && running_) {
    const unsigned resumes = resumes_;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
    if (wake_.wait_until(lock, due, [&] { return stopping_ || !running_ || resumes_ != resumes; }))
      continue;
    lock.unlock();
    look_();
    lock.lock();
  }
  threadRuns_ = false;
}

}  // namespace tarnwick
