/*
 * A standard mutex and condition variable stand behind the lock; Wait must run between lock and
 * unlock, and returns with the mutex held again.
 */
#include <condition_variable>
#include <mutex>

#include "base/wait_lock.h"

namespace tarnwick {

struct WaitLock::State {
  std::mutex lock;
  std::condition_variable changed;
};

WaitLock::WaitLock() : state_(std::make_unique<State>()) {}
WaitLock::~WaitLock() = default;

void WaitLock::lock() {
  state_->lock.lock();
}

void WaitLock::unlock() {
  state_->lock.unlock();
}

void WaitLock::Wait(int milliseconds) {
  // Adopted, not locked: the caller already holds it.
  std::unique_lock held(state_->lock, std::adopt_lock);
  if (milliseconds < 0) {
    state_->changed.wait(held);
  } else {
    state_->changed.wait_for(held, std::chrono::milliseconds(milliseconds));
  }
  held.release();  // still the caller's
}

void WaitLock::WakeAll() {
  state_->changed.notify_all();
}

}  // namespace tarnwick
