#include "client/client_watch.h"

namespace tarnwick {

namespace {

std::string PathBox(Program& program) {
  return program.services.GetControlUtf8(Control::编辑框_路径);
}

}  // namespace

void ClientWatch::Start() {
  const ClientsNow now = LookAtClients(program_.sources(), PathBox(program_));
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
  switch (state_) {
    case State::kFollowing:
    case State::kRereading:
      // Without a handle to wait on, the process table tells whether the client still runs.
      if (!exitWatch_ && !program_.processes.IsRunningAs(client_.process.processId, kClientExeName))
        return ClientEnded();
      return Recheck();
    case State::kNothing:
    case State::kChosen:
      break;
  }
  if (search_) return;
  const ClientsNow now = LookAtClients(program_.sources(), PathBox(program_));
  if (state_ == State::kNothing) {
    const FoundClient* client = FirstClient(now);
    if (client && client->Ready()) Follow(*client);
    return;
  }
  const FoundClient* chosen = ClientWithId(now, client_.process.processId);
  if (!chosen || chosen->process != client_.process) return ClientEnded();
  if (chosen->Ready()) Follow(*chosen);
}

bool ClientWatch::NeedsTicks() const {
  if (state_ != State::kFollowing && state_ != State::kRereading) return false;
  return !exitWatch_ || !lockfileWatch_ ||
         (client_.pairProcess.processId != 0 && !pairProcessWatch_);
}

std::uint32_t ClientWatch::followed() const {
  return state_ == State::kNothing ? 0 : client_.process.processId;
}

const FoundClient* ClientWatch::KnownClient() const {
  if (!exitWatch_ || !lockfileWatch_ || changeQueued_) return nullptr;
  if (state_ == State::kFollowing)
    return client_.pairProcess.processId == 0 || pairProcessWatch_ ? &client_ : nullptr;
  // The client's window can be closed while it runs: its UI process ends, and its API answers
  // on with the pair it gave, until a new UI process names another.
  if (state_ == State::kRereading && client_.source == PairSource::kCommandLine &&
      endedPairProcess_.processId != 0)
    return &client_;
  return nullptr;
}

void ClientWatch::SearchInBackground(int periodMs, bool hurries) {
  hurries_ = hurries;
  search_ = std::make_unique<PeriodicSearch>([this] { SearchOnce(); }, periodMs);
}

void ClientWatch::ResumeSearch() {
  if (!search_) return;
  SearchFor searchFor;
  searchFor.typedPath = PathBox(program_);
  switch (state_) {
    case State::kNothing:
      // A client that starts where the last one was, or where the path box points, is looked
      // for as soon as it writes its lockfile there.
      WatchLockfile(LockfilePathFor(searchFor.typedPath));
      break;
    case State::kChosen:
    case State::kRereading:
      searchFor.mode = SearchFor::Mode::kPairOf;
      searchFor.client = client_.process;
      searchFor.endedPairProcess = endedPairProcess_;
      break;
    case State::kFollowing:
      // A pair from a lockfile changes with the lockfile, which the system tells of.
      if (client_.source != PairSource::kCommandLine) {
        search_->Pause();
        return;
      }
      searchFor.mode = SearchFor::Mode::kNewerPair;
      searchFor.client = client_.process;
      searchFor.pair = *client_.credentials;
      break;
  }
  {
    const std::lock_guard lock(mutex_);
    searchFor_ = std::move(searchFor);
  }
  search_->Resume();
}

void ClientWatch::WatchExitOf(std::uint32_t processId) {
  exitWatch_.reset();
  exitWatch_ = program_.processes.WatchExit(processId, [this, processId] {
    program_.services.RunOnWindowThread([this, processId] { OnClientExited(processId); });
  });
}

void ClientWatch::WatchLockfile(std::string_view lockfilePath) {
  lockfileWatch_.reset();
  lockfileWatch_ = program_.files.WatchFile(lockfilePath, [this] { OnLockfileChanged(); });
}

void ClientWatch::WatchPairProcess(const ListedProcess& process) {
  pairProcessWatch_.reset();
  client_.pairProcess = process;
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
    if (state_ != State::kFollowing && state_ != State::kRereading) return;
    // A lockfile that still names the followed process costs one read of it, not a look at
    // every process: written again as it was (a client touches it while it runs), nothing
    // changes; with another pair, the client's API has started again.
    if (state_ == State::kFollowing && client_.source == PairSource::kLockfile) {
      const LockfileRead read = ReadLockfileAt(program_.files, client_.lockfilePath);
      if (read.record && read.record->processId == client_.process.processId) {
        if (read.record->credentials == *client_.credentials) return;
        FoundClient renewed = client_;
        renewed.credentials = read.record->credentials;
        return Renew(renewed);
      }
    }
    Recheck();
  });
}

void ClientWatch::OnPairProcessExited(const ListedProcess& process) {
  if ((state_ != State::kFollowing && state_ != State::kRereading) ||
      process != client_.pairProcess)
    return;
  pairProcessWatch_.reset();
  endedPairProcess_ = process;
  Recheck();
  if (state_ == State::kRereading && endedPairProcess_ == process && program_.sessions)
    program_.sessions->WindowClosed(true);
}

bool ClientWatch::FromEndedProcess(const FoundClient& client) const {
  return client.pairProcess.processId != 0 && client.pairProcess == endedPairProcess_;
}

void ClientWatch::SearchOnce() {
  // Read before the list, so that a process that starts during the walk changes the next mark.
  const std::uint32_t mark = program_.processes.ListMark();
  SearchFor searchFor;
  {
    const std::lock_guard lock(mutex_);
    searchFor = searchFor_;
  }
  // A followed client's newer UI process is looked for at the search's period: nothing is
  // missing meanwhile.
  const bool mayHurry = searchFor.mode != SearchFor::Mode::kNewerPair;
  if (hurry_.exchange(false)) hurriedLooks_ = kHurriedLooks;
  if (!mayHurry) hurriedLooks_ = 0;
  if (hurriedLooks_ > 0) {
    --hurriedLooks_;
    if (search_ && hurries_) search_->LookSoon();
  }
  const bool walk = lookAgain_.exchange(false) || pending_ || mark == 0 || mark != walkedMark_ ||
                    ++quietLooks_ >= kLooksPerWalk;
  if (!walk) return;
  walkedMark_ = mark;
  quietLooks_ = 0;
  const ClientsNow now = LookAtClients(program_.sources(), searchFor.typedPath);
  pending_ = now.pending;
  const bool any = searchFor.mode == SearchFor::Mode::kAnyClient;
  const FoundClient* client =
      any ? FirstClient(now) : ClientWithId(now, searchFor.client.processId);
  if (!client) return;
  // A client whose pair is on its way: its next source is looked for at the quickest.
  if (mayHurry && client->noPair == NoPair::kStarting && client->process != hurriedFor_) {
    hurriedFor_ = client->process;
    hurriedLooks_ = kHurriedLooks;
    if (search_ && hurries_) search_->LookSoon();
  }
  if (any && client->noPair == NoPair::kRefused && client->process.processId != deniedPosted_) {
    // Once per client from here; the window's side also drops a question already asked.
    deniedPosted_ = client->process.processId;
    program_.services.RunOnWindowThread([this, processId = client->process.processId] {
      if (state_ == State::kNothing) TellClientElevated(program_, processId, false);
    });
  }
  TellWindow(*client, searchFor);
}

void ClientWatch::TellWindow(const FoundClient& client, const SearchFor& searchFor) {
  if (!client.Ready() ||
      (client.pairProcess.processId != 0 && client.pairProcess == searchFor.endedPairProcess))
    return;
  if (searchFor.mode == SearchFor::Mode::kNewerPair) {
    // The same pair through another UI process changes nothing.
    if (*client.credentials == searchFor.pair) return;
  } else if (search_) {
    search_->Pause();
  }
  program_.services.RunOnWindowThread([this, found = client] { OnFound(found); });
}

void ClientWatch::OnFound(const FoundClient& client) {
  switch (state_) {
    case State::kNothing:
      return Follow(client);
    case State::kChosen:
      // A find from before the choice: the chosen client is still awaited.
      if (client.process != client_.process) return ResumeSearch();
      return Follow(client);
    case State::kRereading:
      if (client.process != client_.process || FromEndedProcess(client)) return ResumeSearch();
      if (*client.credentials == *client_.credentials) return KeepFollowing(client);
      return Renew(client);
    case State::kFollowing:
      // Another pair of the followed client, from a UI process newer than the one it came
      // from: a find the state has moved past since gives nothing.
      if (client.process != client_.process || *client.credentials == *client_.credentials ||
          !client.pairProcess.StartedAfter(client_.pairProcess))
        return;
      return Renew(client);
  }
}

void ClientWatch::Recheck() {
  const ClientsNow now = LookAtClients(program_.sources(), PathBox(program_));
  const FoundClient* client = ClientWithId(now, client_.process.processId);
  // Its exit is told too, unless it cannot be waited on.
  if (!client) return ClientEnded();
  if (client->Ready() && !FromEndedProcess(*client)) {
    if (*client->credentials == *client_.credentials) return KeepFollowing(*client);
    return Renew(*client);
  }
  // No pair now. Where another client has written its lockfile in the followed one's place,
  // that one is followed; otherwise the pair is waited for.
  for (const FoundClient& other : now.clients) {
    if (other.Ready() && other.process != client_.process && !FromEndedProcess(other) &&
        SamePath(other.lockfilePath, client->lockfilePath)) {
      StopFollowing();
      return Follow(other);
    }
  }
  if (state_ == State::kRereading) return;
  state_ = State::kRereading;
  lookAgain_ = true;
  hurry_ = true;
  ResumeSearch();
}

void ClientWatch::KeepFollowing(const FoundClient& client) {
  state_ = State::kFollowing;
  if (endedPairProcess_.processId != 0 && program_.sessions) program_.sessions->WindowClosed(false);
  endedPairProcess_ = {};
  client_.source = client.source;
  if (client.pairProcess != client_.pairProcess || !pairProcessWatch_)
    WatchPairProcess(client.pairProcess);
  ResumeSearch();
}

bool ClientWatch::Choose(const FoundClient& client) {
  const bool followsIt = (state_ == State::kFollowing || state_ == State::kRereading) &&
                         client.process == client_.process;
  // Loaded again: the session goes on. A click while its pair is read again waits with it.
  if (followsIt && (!client.Ready() || *client.credentials == *client_.credentials)) return false;
  if (!client.Ready() && state_ == State::kChosen && client.process == client_.process)
    return false;
  StopFollowing();
  if (client.Ready()) {
    Follow(client);
    return true;
  }
  Await(client);
  return false;
}

void ClientWatch::Await(const FoundClient& chosen) {
  state_ = State::kChosen;
  client_ = chosen;
  WatchExitOf(chosen.process.processId);
  // A chosen client of the edition that writes one is followed as soon as it does.
  WatchLockfile(chosen.lockfilePath);
  lookAgain_ = true;
  ResumeSearch();
}

void ClientWatch::Follow(const FoundClient& client) {
  state_ = State::kFollowing;
  client_ = client;
  endedPairProcess_ = {};
  WatchExitOf(client.process.processId);
  ShowClientPath(program_, client);
  WatchLockfile(client.lockfilePath);
  WatchPairProcess(client.pairProcess);
  if (program_.sessions) program_.sessions->BeginSession(client);
  ResumeSearch();
}

void ClientWatch::Renew(const FoundClient& client) {
  StopFollowing();
  Follow(client);
}

void ClientWatch::OnClientExited(std::uint32_t processId) {
  if (state_ != State::kNothing && processId == client_.process.processId) ClientEnded();
}

void ClientWatch::ClientEnded() {
  StopFollowing();
  lookAgain_ = true;
  ResumeSearch();
}

void ClientWatch::StopFollowing() {
  const bool hadSession = state_ == State::kFollowing || state_ == State::kRereading;
  state_ = State::kNothing;
  client_ = {};
  endedPairProcess_ = {};
  exitWatch_.reset();
  pairProcessWatch_.reset();
  lockfileWatch_.reset();
  // Answers still on their way for the ended session then have nowhere to go.
  if (hadSession && program_.sessions) program_.sessions->EndSession();
}

void OnMainWindowCreated(Program& program, ClientWatch& watch) {
  program.services.ShowMainWindow();
  watch.Start();
}

}  // namespace tarnwick
