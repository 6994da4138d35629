#include "client/client_watch.h"

#include "client/credentials.h"

namespace tarnwick {

void ClientWatch::Tick() {
  if (followed_ != 0) {
    // Without a handle to wait on, the process table tells whether the client still runs.
    if (!exitWatch_ && program_.processes.FindProcessId(kClientExeName) != followed_) {
      ClientEnded();
      return;
    }
    // The client writes its lockfile a moment after it starts.
    if (!loaded_) loaded_ = LoadQuietly();
    return;
  }
  const std::uint32_t processId = program_.processes.FindProcessId(kClientExeName);
  if (processId == 0) return;
  followed_ = processId;
  exitWatch_ = program_.processes.WatchExit(processId, [this, processId] {
    program_.services.RunOnWindowThread([this, processId] { OnClientExited(processId); });
  });
  if (const Text path = program_.processes.GetProcessImagePath(processId); !path.empty())
    program_.services.SetControlText(Control::编辑框_路径, path);
  loaded_ = LoadQuietly();
}

void ClientWatch::OnClientExited(std::uint32_t processId) {
  if (processId == followed_) ClientEnded();
}

// Credentials the buttons have already loaded are not loaded again, so the client found at
// start-up is fetched once.
bool ClientWatch::LoadQuietly() {
  std::optional<ClientCredentials> credentials = ReadLockfile(program_);
  if (!credentials) return false;
  if (*credentials != program_.state.Credentials())
    UseCredentials(program_, std::move(*credentials));
  return true;
}

void ClientWatch::ClientEnded() {
  followed_ = 0;
  exitWatch_.reset();
  loaded_ = false;
  // Answers still on their way for the ended client are then dropped, and a client that
  // starts again is loaded whatever pair it writes.
  program_.state.ForgetCredentials();
  for (const Control label : {Control::标签_名, Control::标签_等级, Control::标签_经验})
    program_.services.ShowStartText(label);
}

}  // namespace tarnwick
