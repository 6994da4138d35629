// Runs a look at intervals on a thread of its own while resumed. Paused, the thread ends, so a
// followed client costs nothing here: not even the megabyte a sleeping thread holds under Wine.
#pragma once

#include <functional>
#include <thread>

#include "base/wait_lock.h"

namespace tarnwick {

class PeriodicSearch {
 public:
  // `look` runs on the search's thread, `periodMs` after the last look ended or the resume.
  PeriodicSearch(std::function<void()> look, int periodMs);
  // Starts no thread before the first Resume. Returns once a look already running has
  // finished.
  ~PeriodicSearch();
  PeriodicSearch(const PeriodicSearch&) = delete;
  PeriodicSearch& operator=(const PeriodicSearch&) = delete;

  // All three may be called from any thread, the look's own included; none waits for a look.
  void Resume();
  void Pause();
  // While resumed: the next look comes now rather than at the end of the period, but never
  // sooner than kSoonestMs after the last one, however often something asks.
  void LookSoon();
  static constexpr int kSoonestMs = 100;

 private:
  void Run();

  const std::function<void()> look_;
  const int periodMs_;
  WaitLock lock_;
  bool running_ = false;
  bool stopping_ = false;
  // Counts the resumes: a pause and resume during a wait start the period again.
  unsigned resumes_ = 0;
  bool lookSoon_ = false;
  // Whether thread_ is still in its loop; once false it only returns, to be joined.
  bool threadRuns_ = false;
  std::thread thread_;
};

}  // namespace tarnwick
