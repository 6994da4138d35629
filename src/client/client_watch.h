// Follows the game client, without a click and without a message after start-up: the client
// followed is the first that runs with a pair, found within a second of its lockfile or its
// UI process naming one; a client that ends puts the profile labels back to their start texts,
// and a new pair while its process runs on is a new client.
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

class ClientWatch final : public ClientChooser {
 public:
  explicit ClientWatch(Program& program) : program_(program) {}
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  // The first look, when the window has been created: tells once when no client runs, or
  // what keeps a running one from giving its pair when that will not mend itself. A client
  // still starting, or whose lockfile is still the one a crashed client left, is no fault:
  // its path is shown and the watch follows it once it gives its pair.
  void Start();
  // On the window's thread, twice a second while NeedsTicks, and whenever a test asks: while
  // a client is followed, reads its pair again; while none is and no search runs in the
  // background, looks for one.
  void Tick();
  // Whether the followed client needs Tick on a timer: when its exit, its lockfile's changes
  // or the end of the UI process its pair came from cannot be waited for. Otherwise the
  // system tells of each, and nothing runs while nothing changes.
  bool NeedsTicks() const {
    return followed_ != 0 &&
           (!exitWatch_ || !lockfileWatch_ || (pairProcess_.processId != 0 && !pairProcessWatch_));
  }
  // Before Start: from then on, the looks while no client is followed, or while the followed
  // one's pair is read again, run every `periodMs` on a thread of their own, and Tick leaves
  // them to it.
  // Without `hurries`, the search keeps its period even while a client's pair is on its way
  // (tests that take the looks themselves).
  void SearchInBackground(int periodMs, bool hurries = true);
  // The looks the search still hurries for.
  int hurriedLooks() const { return hurriedLooks_; }
  // One look of that search, on its thread: a client found with a pair goes to the window's
  // thread. The process list is walked only when its mark has changed since the last walk, a
  // watched file has changed, or a UI process's line could not be read yet; and, should a
  // client start without changing the mark, every `kLooksPerWalk` looks.
  void SearchOnce();
  // Under Wine a walk costs about twenty marks. A client that starts without changing the
  // mark, because processes with the same numbers of threads and name lengths ended in the
  // same period, is still found within this many periods.
  static constexpr int kLooksPerWalk = 8;
  // A client that runs without its pair yet, or a followed one whose UI process has ended, is
  // about to give one: its UI process or lockfile comes within seconds. For this many looks
  // the search then looks at the process list's mark at its quickest (PeriodicSearch's
  // kSoonestMs), walking the list only when the mark changes.
  static constexpr int kHurriedLooks = 100;
  // On the window's thread, when the process `processId` has ended.
  void OnClientExited(std::uint32_t processId);
  // A click loaded `client` (the path box names it, or it was chosen from 获取's menu): it is
  // followed from now on, until it ends; then the next client found is, as after any exit.
  bool Choose(const FoundClient& client) override;
  std::uint32_t followed() const { return followed_; }

 private:
  // Without `load`, the caller has set the pair and reads the profile itself.
  void Follow(const FoundClient& client, bool load = true);
  // Stops following the client: its watches end, its pair is forgotten and the labels show
  // their start texts.
  void StopFollowing();
  // The followed client gave the pair it was followed with again, perhaps through another UI
  // process.
  void KeepFollowing(const FoundClient& client);
  // Reads the followed client's pair again: a new one is a new client; none yet (a lockfile
  // being rewritten, a UI process gone with none after it yet) keeps it followed while the
  // search waits for one.
  void Recheck();
  // On the window's thread: what the search found.
  void OnFound(const FoundClient& client);
  void ClientEnded();
  // Whether the pair came from the UI process that has ended: a process the list still
  // shows for a moment after its end.
  bool FromEndedProcess(const FoundClient& client) const;
  void WatchLockfile(std::string_view lockfilePath);
  void WatchPairProcess(const ListedProcess& process);
  // From the lockfile watch's thread.
  void OnLockfileChanged();
  void OnPairProcessExited(const ListedProcess& process);
  // On the window's thread: the search looks for any client while none is followed, and for
  // the followed one's pair while it is read again.
  void ResumeSearch();

  Program& program_;
  std::uint32_t followed_ = 0;
  ClientCredentials followedPair_;  // what its lockfile or command line gave when followed
  ListedProcess pairProcess_;       // the UI process that gave it; 0 when none did
  // While the pair is read again: the UI process it came from, if that has ended.
  bool awaitingPair_ = false;
  ListedProcess endedPairProcess_;
  std::unique_ptr<ExitWatch> exitWatch_;
  std::unique_ptr<ExitWatch> pairProcessWatch_;
  // A change of the followed client's lockfile waits on the window's thread.
  std::atomic<bool> changeQueued_ = false;
  // The next look walks the list whatever its mark.
  std::atomic<bool> lookAgain_ = true;
  // The followed client's pair is read again: the search hurries.
  std::atomic<bool> hurry_ = false;
  // What the window's thread tells the search when it resumes it.
  struct SearchFor {
    std::string typedPath;      // the path box's text, for a process whose path cannot be read
    std::uint32_t awaited = 0;  // the followed client whose pair is read again; 0: any client
    ListedProcess endedPairProcess;
  };
  std::mutex mutex_;
  SearchFor searchFor_;
  // The search thread's: the mark at the last walk, the looks since it, whether a UI
  // process's line is still to be read, and the last client whose refused command line it
  // told the window of.
  std::uint32_t walkedMark_ = 0;
  int quietLooks_ = 0;
  // The client the search last hurried for, and the hurried looks left.
  ListedProcess hurriedFor_;
  int hurriedLooks_ = 0;
  bool hurries_ = true;
  bool pending_ = false;
  std::uint32_t deniedPosted_ = 0;
  std::unique_ptr<PeriodicSearch> search_;    // its looks use the rest
  std::unique_ptr<FileWatch> lockfileWatch_;  // last: it wakes the search
};

// Shows the window, then takes the first look.
void OnMainWindowCreated(Program& program, ClientWatch& watch);

}  // namespace tarnwick
