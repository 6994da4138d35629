#include "client/client_watch.h"

namespace tarnwick {

void ClientWatch::Start() {
  const ClientsNow now = LookAtClients(program_);
  const FoundClient* client = FirstClient(now);
  if (client && client->Ready()) return Follow(*client);
  if (!client) {
    ResumeSearch();
    return TellClientNotRunning(program_);
  }
  ShowClientPath(program_, *client);
  ResumeSearch();
  TellWhyNoPair(program_, *client, false);
}

void ClientWatch::Tick() {
  if (followed_ != 0) {
    // Without a handle to wait on, the process table tells whether the client still runs.
    if (!exitWatch_ && !program_.processes.IsRunningAs(followed_, kClientExeName))
      return ClientEnded();
    return Recheck();
  }
  if (search_) return;
  const ClientsNow now = LookAtClients(program_);
  const FoundClient* client = FirstClient(now);
  if (client && client->Ready()) Follow(*client);
}

void ClientWatch::SearchInBackground(int periodMs, bool hurries) {
  hurries_ = hurries;
  search_ = std::make_unique<PeriodicSearch>([this] { SearchOnce(); }, periodMs);
}

void ClientWatch::ResumeSearch() {
  if (!search_) return;
  SearchFor searchFor{program_.services.GetControlUtf8(Control::编辑框_路径),
                      awaitingPair_ ? followed_ : 0, endedPairProcess_};
  // A client that starts where the last one was, or where the path box points, is looked
  // for as soon as it writes its lockfile there.
  if (followed_ == 0) WatchLockfile(LockfilePathFor(searchFor.typedPath));
  {
    const std::lock_guard lock(mutex_);
    searchFor_ = std::move(searchFor);
  }
  search_->Resume();
}

void ClientWatch::WatchLockfile(std::string_view lockfilePath) {
  lockfileWatch_.reset();
  lockfileWatch_ = program_.files.WatchFile(lockfilePath, [this] { OnLockfileChanged(); });
}

void ClientWatch::WatchPairProcess(const ListedProcess& process) {
  pairProcessWatch_.reset();
  pairProcess_ = process;
  if (process.processId == 0) return;
  pairProcessWatch_ = program_.processes.WatchExit(process.processId, [this, process] {
    program_.services.RunOnWindowThread([this, process] { OnPairProcessExited(process); });
  });
}

void ClientWatch::OnLockfileChanged() {
  lookAgain_ = true;
  if (search_) search_->LookSoon();
  // A burst of changes is one read of the lockfile.
  if (changeQueued_.exchange(true)) return;
  program_.services.RunOnWindowThread([this] {
    changeQueued_ = false;
    if (followed_ != 0) Recheck();
  });
}

void ClientWatch::OnPairProcessExited(const ListedProcess& process) {
  if (followed_ == 0 || process != pairProcess_) return;
  pairProcessWatch_.reset();
  endedPairProcess_ = process;
  Recheck();
}

bool ClientWatch::FromEndedProcess(const FoundClient& client) const {
  return client.pairProcess.processId != 0 && client.pairProcess == endedPairProcess_;
}

void ClientWatch::SearchOnce() {
  // Read before the list, so that a process that starts during the walk changes the next mark.
  const std::uint32_t mark = program_.processes.ListMark();
  if (hurry_.exchange(false)) hurriedLooks_ = kHurriedLooks;
  if (hurriedLooks_ > 0) {
    --hurriedLooks_;
    if (search_ && hurries_) search_->LookSoon();
  }
  const bool walk = lookAgain_.exchange(false) || pending_ || mark == 0 || mark != walkedMark_ ||
                    ++quietLooks_ >= kLooksPerWalk;
  if (!walk) return;
  walkedMark_ = mark;
  quietLooks_ = 0;
  SearchFor searchFor;
  {
    const std::lock_guard lock(mutex_);
    searchFor = searchFor_;
  }
  const ClientsNow now = LookAtClients(program_, searchFor.typedPath);
  pending_ = now.pending;
  const FoundClient* client =
      searchFor.awaited != 0 ? ClientWithId(now, searchFor.awaited) : FirstClient(now);
  if (!client) return;
  // A client whose pair is on its way: its next source is looked for at the quickest.
  if (searchFor.awaited == 0 && client->noPair == NoPair::kStarting &&
      client->process != hurriedFor_) {
    hurriedFor_ = client->process;
    hurriedLooks_ = kHurriedLooks;
    if (search_ && hurries_) search_->LookSoon();
  }
  if (searchFor.awaited == 0 && client->noPair == NoPair::kRefused &&
      client->process.processId != deniedPosted_) {
    // Once per client from here; the window's side also drops a question already asked.
    deniedPosted_ = client->process.processId;
    program_.services.RunOnWindowThread([this, processId = client->process.processId] {
      if (followed_ == 0) TellClientElevated(program_, processId, false);
    });
  }
  if (!client->Ready() ||
      (client->pairProcess.processId != 0 && client->pairProcess == searchFor.endedPairProcess))
    return;
  if (search_) search_->Pause();
  program_.services.RunOnWindowThread([this, found = *client] { OnFound(found); });
}

void ClientWatch::OnFound(const FoundClient& client) {
  if (followed_ == 0) return Follow(client);
  // A find for a client no longer looked for: another is followed, or its pair came back.
  if (!awaitingPair_ || client.process.processId != followed_ || FromEndedProcess(client)) {
    if (awaitingPair_) ResumeSearch();
    return;
  }
  if (*client.credentials == followedPair_) return KeepFollowing(client);
  ClientEnded();
  Follow(client);
}

void ClientWatch::Recheck() {
  const ClientsNow now = LookAtClients(program_);
  const FoundClient* client = ClientWithId(now, followed_);
  // Its exit is told too, unless it cannot be waited on.
  if (!client) return ClientEnded();
  if (client->Ready() && !FromEndedProcess(*client)) {
    if (*client->credentials == followedPair_) return KeepFollowing(*client);
    ClientEnded();
    return Follow(*client);
  }
  // No pair now. Where another client has written its lockfile in the followed one's place,
  // that one is followed; otherwise the pair is waited for.
  for (const FoundClient& other : now.clients) {
    if (other.Ready() && other.process.processId != followed_ && !FromEndedProcess(other) &&
        SamePath(other.lockfilePath, client->lockfilePath)) {
      ClientEnded();
      return Follow(other);
    }
  }
  if (awaitingPair_) return;
  awaitingPair_ = true;
  lookAgain_ = true;
  hurry_ = true;
  ResumeSearch();
}

void ClientWatch::KeepFollowing(const FoundClient& client) {
  if (search_) search_->Pause();
  awaitingPair_ = false;
  endedPairProcess_ = {};
  if (client.pairProcess != pairProcess_ || !pairProcessWatch_)
    WatchPairProcess(client.pairProcess);
}

bool ClientWatch::Choose(const FoundClient& client) {
  if (!client.Ready()) return false;
  if (client.process.processId == followed_ && *client.credentials == followedPair_) return false;
  if (followed_ != 0) StopFollowing();
  Follow(client, false);
  return true;
}

void ClientWatch::Follow(const FoundClient& client, bool load) {
  if (search_) search_->Pause();
  followed_ = client.process.processId;
  followedPair_ = *client.credentials;
  awaitingPair_ = false;
  endedPairProcess_ = {};
  exitWatch_ = program_.processes.WatchExit(followed_, [this, processId = followed_] {
    program_.services.RunOnWindowThread([this, processId] { OnClientExited(processId); });
  });
  ShowClientPath(program_, client);
  WatchLockfile(client.lockfilePath);
  WatchPairProcess(client.pairProcess);
  // Credentials a click has already loaded are not loaded again.
  if (load && followedPair_ != program_.state.Credentials())
    UseCredentials(program_, followedPair_);
}

void ClientWatch::OnClientExited(std::uint32_t processId) {
  if (processId == followed_) ClientEnded();
}

void ClientWatch::ClientEnded() {
  StopFollowing();
  lookAgain_ = true;
  ResumeSearch();
}

void ClientWatch::StopFollowing() {
  followed_ = 0;
  awaitingPair_ = false;
  endedPairProcess_ = {};
  exitWatch_.reset();
  WatchPairProcess({});
  lockfileWatch_.reset();
  // Answers still on their way for the ended client are then dropped, and a client that
  // starts again is loaded whatever pair it writes.
  program_.state.ForgetCredentials();
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
    program_.services.ShowStartText(label);
}

void OnMainWindowCreated(Program& program, ClientWatch& watch) {
  program.services.ShowMainWindow();
  watch.Start();
}

}  // namespace tarnwick
