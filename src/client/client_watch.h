// Follows the game client, without a click and without a message after start-up: the client
// followed is the process its lockfile names, found within a second of the lockfile naming
// it; a client that ends puts the profile labels back to their start texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "client/credentials.h"
#include "client/periodic_search.h"
#include "client/program.h"

namespace tarnwick {

class ClientWatch {
 public:
  explicit ClientWatch(Program& program) : program_(program) {}
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  // The first look, when the window has been created: tells once when no client runs, or
  // when the client's lockfile is there but cannot be used. A client that runs but has not
  // yet written its lockfile, or whose lockfile is still the one a crashed client left, is
  // no fault: its path is shown and the watch follows it once its own lockfile is there.
  void Start();
  // On the window's thread, when the followed client's lockfile has changed, and twice a second
  // while NeedsTicks: while no client is followed, looks again at the lockfiles of the
  // running processes with the client's name, each a small bounded read; while one is, reads
  // its lockfile again, and a new port or password (the client's API has restarted while its
  // process runs on) or another process named there is a new client.
  void Tick();
  // Whether the followed client needs Tick on a timer: when its exit or its lockfile's changes
  // cannot be waited for. Otherwise the system tells of both, and nothing runs while
  // nothing changes.
  bool NeedsTicks() const { return followed_ != 0 && (!exitWatch_ || !lockfileWatch_); }
  // Before Start: from then on, the looks while no client is followed run every `periodMs`
  // on a thread of their own, and Tick leaves them to it.
  void SearchInBackground(int periodMs);
  // One look of that search, on its thread: a client found ready is followed on the
  // window's thread. While the process list's mark stays what it was at a look that found
  // no process with the client's name, the list is walked only every `kLooksPerWalk` looks.
  void SearchOnce();
  // Under Wine a walk costs about twenty marks. A client that starts without changing the
  // mark, because processes with the same numbers of threads and name lengths ended in the
  // same period, is still found within this many periods.
  static constexpr int kLooksPerWalk = 8;
  // On the window's thread, when the process `processId` has ended.
  void OnClientExited(std::uint32_t processId);
  std::uint32_t followed() const { return followed_; }

 private:
  void Follow(const ClientProcess& client);
  void ClientEnded();
  // Watches `lockfilePath`: the followed client's lockfile, or, while none is followed, the
  // one a client starting where the last one was writes.
  void WatchLockfile(std::string_view lockfilePath);
  // From the lockfile watch's thread.
  void OnLockfileChanged();
  // On the window's thread, while no client is followed.
  void ResumeSearch();

  Program& program_;
  std::uint32_t followed_ = 0;
  std::string lockfilePath_;        // the followed client's, UTF-8
  ClientCredentials followedPair_;  // what its lockfile or command line gave when followed
  bool followedFromLockfile_ = false;
  std::unique_ptr<ExitWatch> exitWatch_;
  // A change of the followed client's lockfile waits on the window's thread.
  std::atomic<bool> changeQueued_ = false;
  std::mutex mutex_;
  // The path box's text when the search resumed, for a process whose path cannot be read.
  std::string typedPath_;
  // The search thread's: the mark at the last walk that found no client process, else 0, and
  // the looks since that walk.
  std::uint32_t quietMark_ = 0;
  int quietLooks_ = 0;
  // The search thread's: the last client whose refused command line it told the window of.
  std::uint32_t deniedPosted_ = 0;
  std::unique_ptr<PeriodicSearch> search_;    // its looks use the rest
  std::unique_ptr<FileWatch> lockfileWatch_;  // last: it wakes the search
};

// Shows the window, then takes the first look.
void OnMainWindowCreated(Program& program, ClientWatch& watch);

}  // namespace tarnwick
