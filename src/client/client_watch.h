// Follows the game client, without a click and without a message after start-up: which client
// the tool is for is one state machine on the window's thread, fed by the system's events (the
// followed client's exit, its lockfile's changes, the end of the UI process its pair came
// from), by the search's looks and by the player's choices. The client followed is the first
// that runs with a pair, found within a second of its lockfile or its UI process naming one,
// unless the player chose another; each client followed with a pair has a session of its own
// (SessionHost), which ends when the client ends or another pair takes its place.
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
  enum class State {
    kNothing,    // no client is followed: the search looks for any with a pair
    kChosen,     // the player chose a client that has no pair yet: the search waits for it
    kFollowing,  // a client and its pair are followed, in a session of their own
    kRereading,  // the followed client's pair is read again; its session goes on meanwhile
  };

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
  bool NeedsTicks() const;
  // Before Start: from then on, the looks run every `periodMs` on a thread of their own, and
  // Tick leaves them to it. They run while no client is followed, while a chosen one's pair or
  // the followed one's is awaited, and while the followed one's pair came from a UI process,
  // for a newer one that names another.
  // Without `hurries`, the search keeps its period even while a client's pair is on its way
  // (tests that take the looks themselves).
  void SearchInBackground(int periodMs, bool hurries = true);
  // The looks the search still hurries for.
  int hurriedLooks() const { return hurriedLooks_; }
  // One look of that search, on its thread: what it found goes to the window's thread. The
  // process list is walked only when its mark has changed since the last walk, a watched file
  // has changed, or a UI process's line could not be read yet; and, should a client start
  // without changing the mark, every `kLooksPerWalk` looks.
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
  // the one the tool is for from now on, until it ends; then the next client found is, as
  // after any exit. Without its pair yet, the labels show their start texts until it gives one.
  bool Choose(const FoundClient& client) override;
  const FoundClient* KnownClient() const override;

  State state() const { return state_; }
  // The client the tool is for: the one followed, or the one chosen and awaited; 0 for none.
  std::uint32_t followed() const;

 private:
  // What the search looks for, set on the window's thread as the state changes.
  struct SearchFor {
    enum class Mode {
      kAnyClient,  // the first with a pair
      kPairOf,     // the pair of `client`: chosen and awaited, or the followed one's read again
      kNewerPair,  // another pair of the followed `client`, from a newer UI process
    };
    Mode mode = Mode::kAnyClient;
    std::string typedPath;  // the path box's text, for a process whose path cannot be read
    ListedProcess client;
    ClientCredentials pair;          // kNewerPair: the one followed
    ListedProcess endedPairProcess;  // a UI process whose pair is stale
  };

  void Follow(const FoundClient& client);
  // Another pair of the followed client: its session ends and a new one begins; the choice
  // stays.
  void Renew(const FoundClient& client);
  // Ends the session and the watches of the followed client.
  void StopFollowing();
  // The followed client gave the pair it was followed with again, perhaps through another UI
  // process.
  void KeepFollowing(const FoundClient& client);
  // Reads the followed client's pair again: a new one is a new session; none yet (a lockfile
  // being rewritten, a UI process gone with none after it yet) keeps it followed while the
  // search waits for one.
  void Recheck();
  // On the window's thread: what the search found.
  void OnFound(const FoundClient& client);
  // The followed or the chosen client has ended: the next found is followed.
  void ClientEnded();
  void Await(const FoundClient& chosen);
  // Whether the pair came from the UI process that has ended: a process the list still
  // shows for a moment after its end.
  bool FromEndedProcess(const FoundClient& client) const;
  void WatchExitOf(std::uint32_t processId);
  void WatchLockfile(std::string_view lockfilePath);
  void WatchPairProcess(const ListedProcess& process);
  // From the lockfile watch's thread.
  void OnLockfileChanged();
  void OnPairProcessExited(const ListedProcess& process);
  // On the window's thread: resumes the search for what the state awaits, or pauses it.
  void ResumeSearch();
  // On the search's thread.
  void TellWindow(const FoundClient& client, const SearchFor& searchFor);

  Program& program_;
  State state_ = State::kNothing;
  // kFollowing, kRereading: the client and the pair it is followed with; kChosen: the client
  // awaited.
  FoundClient client_;
  // kRereading: the UI process the pair came from, once it has ended.
  ListedProcess endedPairProcess_;
  std::unique_ptr<ExitWatch> exitWatch_;
  std::unique_ptr<ExitWatch> pairProcessWatch_;
  // A change of the followed client's lockfile waits on the window's thread.
  std::atomic<bool> changeQueued_ = false;
  // The next look walks the list whatever its mark.
  std::atomic<bool> lookAgain_ = true;
  // The followed client's pair is read again: the search hurries.
  std::atomic<bool> hurry_ = false;
  std::mutex mutex_;
  SearchFor searchFor_;
  // The search thread's: the mark at the last walk, the looks since it, whether a UI
  // process's line is still to be read, and the last client whose refused command line it
  // told the window of.
  std::uint32_t walkedMark_ = 0;
  int quietLooks_ = 0;
  // The client the search last hurried for, and the hurried looks left.
  ListedProcess hurriedFor_;
  std::atomic<int> hurriedLooks_ = 0;
  bool hurries_ = true;
  bool pending_ = false;
  std::uint32_t deniedPosted_ = 0;
  std::unique_ptr<PeriodicSearch> search_;    // its looks use the rest
  std::unique_ptr<FileWatch> lockfileWatch_;  // last: it wakes the search
};

// Shows the window, then takes the first look.
void OnMainWindowCreated(Program& program, ClientWatch& watch);

}  // namespace tarnwick
