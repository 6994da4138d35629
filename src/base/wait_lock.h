// A lock and one condition variable on it, for threads that mostly sleep. On Windows they are
// the system's SRW lock and condition variable: under Wine a wait on those sleeps on the host's
// futex and a wake needs no wineserver, where the runtime's pthread ones make a round trip
// there at each wait and each wake.
#pragma once

#include <memory>

namespace tarnwick {

class WaitLock {
 public:
  WaitLock();
  ~WaitLock();
  WaitLock(const WaitLock&) = delete;
  WaitLock& operator=(const WaitLock&) = delete;

  // For std::lock_guard and std::unique_lock.
  void lock();
  void unlock();

  // With the lock held: lets it go until woken or until `milliseconds` have passed (a negative
  // number: until woken), then takes it again. A wait may also end early, so callers look
  // again at what they wait for.
  void Wait(int milliseconds = -1);
  void WakeAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarnwick
