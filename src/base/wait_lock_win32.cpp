/*
 * The lock and condition variable live in one heap block that never moves, and neither needs
 * closing before it is freed.
 */
#include "base/wait_lock.h"

#include <windows.h>

namespace tarnwick {

struct WaitLock::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

WaitLock::WaitLock() : state_(std::make_unique<State>()) {}
WaitLock::~WaitLock() = default;

void WaitLock::lock() {
  AcquireSRWLockExclusive(&state_->lock);
}

void WaitLock::unlock() {
  ReleaseSRWLockExclusive(&state_->lock);
}

void WaitLock::Wait(int milliseconds) {
  // The final 0 takes the lock back in exclusive mode, as lock() does.
  SleepConditionVariableSRW(&state_->changed, &state_->lock,
                            milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds), 0);
}

void WaitLock::WakeAll() {
  WakeAllConditionVariable(&state_->changed);
}

}  // namespace tarnwick
