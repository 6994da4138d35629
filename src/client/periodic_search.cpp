#include "client/periodic_search.h"

namespace tarnwick {

PeriodicSearch::PeriodicSearch(std::function<void()> look, int periodMs)
    : look_(std::move(look)), periodMs_(periodMs), thread_(&PeriodicSearch::Run, this) {}

PeriodicSearch::~PeriodicSearch() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PeriodicSearch::Resume() {
  {
    const std::lock_guard lock(mutex_);
    running_ = true;
    ++resumes_;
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
  while (!stopping_) {
    if (!running_) {
      wake_.wait(lock);
      continue;
    }
    const unsigned resumes = resumes_;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
    if (wake_.wait_until(lock, due, [&] { return stopping_ || !running_ || resumes_ != resumes; }))
      continue;
    lock.unlock();
    look_();
    lock.lock();
  }
}

}  // namespace tarnwick
