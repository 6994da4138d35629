#include "client/client_watch.h"

namespace tarnwick {

void ClientWatch::Start() {
  const std::optional<ClientProcess> client = FindClient(program_);
  if (client && client->Ready()) {
    Follow(*client);
    return;
  }
  if (!client) {
    ResumeSearch();
    TellClientNotRunning(program_);
    return;
  }
  if (!client->imagePath.empty())
    program_.services.SetControlUtf8(Control::编辑框_路径, client->imagePath);
  ResumeSearch();
  if (client->commandLineDenied) return TellClientElevated(program_, client->processId, false);
  // No lockfile yet, or a valid one that names another process: the one a crashed client
  // left, until the new client writes its own; or the edition without a lockfile, whose UI
  // process has not started yet.
  const bool starting =
      client->lockfile.status == SmallFile::Status::kMissing || client->lockfile.record;
  if (!starting) TellLockfileUnreadable(program_);
}

void ClientWatch::Tick() {
  if (followed_ != 0) {
    // Without a handle to wait on, the process table tells whether the client still runs.
    if (!exitWatch_ && !program_.processes.IsRunningAs(followed_, kClientExeName)) {
      ClientEnded();
      return;
    }
    // A lockfile missing or half written while the client rewrites it changes nothing yet.
    // One followed by its UI process's command line is a new client only when a lockfile
    // names it with another pair; a lockfile of another process beside it is an old one.
    const LockfileRead read = ReadLockfileAt(program_, lockfilePath_);
    if (!read.record) return;
    if (read.record->processId == followed_ ? read.record->credentials == followedPair_
                                            : !followedFromLockfile_)
      return;
    ClientEnded();
  }
  if (search_) return;
  const std::optional<ClientProcess> client = FindClient(program_);
  if (client && client->Ready()) Follow(*client);
}

void ClientWatch::SearchInBackground(int periodMs) {
  search_ = std::make_unique<PeriodicSearch>([this] { SearchOnce(); }, periodMs);
}

void ClientWatch::ResumeSearch() {
  if (!search_) return;
  std::string typedPath = program_.services.GetControlUtf8(Control::编辑框_路径);
  // A client that starts where the last one was, or where the path box points, is looked
  // for as soon as it writes its lockfile there.
  WatchLockfile(LockfilePathFor(typedPath));
  {
    const std::lock_guard lock(mutex_);
    typedPath_ = std::move(typedPath);
  }
  search_->Resume();
}

void ClientWatch::WatchLockfile(std::string_view lockfilePath) {
  lockfileWatch_.reset();
  lockfileWatch_ = program_.files.WatchFile(lockfilePath, [this] { OnLockfileChanged(); });
}

void ClientWatch::OnLockfileChanged() {
  if (search_) search_->LookSoon();
  // A burst of changes is one read of the lockfile.
  if (changeQueued_.exchange(true)) return;
  program_.services.RunOnWindowThread([this] {
    changeQueued_ = false;
    if (followed_ != 0) Tick();
  });
}

void ClientWatch::SearchOnce() {
  // Read before the list, so that a process that starts during the walk changes the next mark.
  const std::uint32_t mark = program_.processes.ListMark();
  if (mark != 0 && mark == quietMark_ && ++quietLooks_ < kLooksPerWalk) return;
  quietLooks_ = 0;
  std::string typedPath;
  {
    const std::lock_guard lock(mutex_);
    typedPath = typedPath_;
  }
  std::optional<ClientProcess> client = FindClient(program_, typedPath);
  // Only a list without the client's name is quiet: a client that runs is looked at again
  // until it has written its lockfile.
  quietMark_ = client ? 0 : mark;
  if (client && client->commandLineDenied && client->processId != deniedPosted_) {
    // Once per client from here; the window's side also drops a question already asked.
    deniedPosted_ = client->processId;
    program_.services.RunOnWindowThread([this, processId = client->processId] {
      if (followed_ == 0) TellClientElevated(program_, processId, false);
    });
  }
  if (!client || !client->Ready()) return;
  if (search_) search_->Pause();
  program_.services.RunOnWindowThread([this, client = std::move(*client)] {
    if (followed_ == 0) Follow(client);
  });
}

void ClientWatch::Follow(const ClientProcess& client) {
  if (search_) search_->Pause();
  followed_ = client.processId;
  followedPair_ = *client.credentials;
  followedFromLockfile_ = client.fromLockfile;
  exitWatch_ = program_.processes.WatchExit(followed_, [this, processId = followed_] {
    program_.services.RunOnWindowThread([this, processId] { OnClientExited(processId); });
  });
  if (!client.imagePath.empty())
    program_.services.SetControlUtf8(Control::编辑框_路径, client.imagePath);
  // Where FindClient read it: beside the image, or beside the path box when the image's path
  // could not be read.
  lockfilePath_ = LockfilePathFor(program_.services.GetControlUtf8(Control::编辑框_路径));
  WatchLockfile(lockfilePath_);
  // Credentials a click has already loaded are not loaded again.
  if (followedPair_ != program_.state.Credentials()) UseCredentials(program_, followedPair_);
}

void ClientWatch::OnClientExited(std::uint32_t processId) {
  if (processId == followed_) ClientEnded();
}

void ClientWatch::ClientEnded() {
  followed_ = 0;
  exitWatch_.reset();
  lockfileWatch_.reset();
  // Answers still on their way for the ended client are then dropped, and a client that
  // starts again is loaded whatever pair it writes.
  program_.state.ForgetCredentials();
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
    program_.services.ShowStartText(label);
  ResumeSearch();
}

void OnMainWindowCreated(Program& program, ClientWatch& watch) {
  program.services.ShowMainWindow();
  watch.Start();
}

}  // namespace tarnwick
