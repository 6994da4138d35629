#include "client/periodic_search.h"

#include <algorithm>
#include <mutex>

namespace tarnwick {

namespace {

// A longer period is waited for in turns of this.
constexpr int kMaxWait = 1 << 30;

}  // namespace

PeriodicSearch::PeriodicSearch(std::function<void()> look, int periodMs)
    : look_(std::move(look)), periodMs_(periodMs) {}

PeriodicSearch::~PeriodicSearch() {
  std::thread thread;
  {
    const std::lock_guard lock(lock_);
    stopping_ = true;
    thread = std::move(thread_);
  }
  lock_.WakeAll();
  if (thread.joinable()) thread.join();
}

void PeriodicSearch::Resume() {
  {
    const std::lock_guard lock(lock_);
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
  lock_.WakeAll();
}

void PeriodicSearch::Pause() {
  {
    const std::lock_guard lock(lock_);
    running_ = false;
  }
  lock_.WakeAll();
}

void PeriodicSearch::LookSoon() {
  {
    const std::lock_guard lock(lock_);
    if (!running_) return;
    lookSoon_ = true;
  }
  lock_.WakeAll();
}

void PeriodicSearch::Run() {
  std::unique_lock lock(lock_);
  while (!stopping_ && running_) {
    const unsigned resumes = resumes_;
    const auto started = std::chrono::steady_clock::now();
    const auto due = started + std::chrono::milliseconds(periodMs_);
    const auto soonest = started + std::chrono::milliseconds(kSoonestMs);
    bool woken = false;
    for (;;) {
      woken = stopping_ || !running_ || resumes_ != resumes;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          (lookSoon_ ? std::min(due, soonest) : due) - std::chrono::steady_clock::now());
      if (woken || left.count() <= 0) break;
      lock_.Wait(
          static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), kMaxWait)));
    }
    if (woken) continue;
    lookSoon_ = false;
    lock.unlock();
    look_();
    lock.lock();
  }
  threadRuns_ = false;
}

}  // namespace tarnwick
