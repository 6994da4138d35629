// Finding the running client, reading its lockfile, and choosing its executable by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/command_line.h"
#include "client/lockfile.h"
#include "client/program.h"

namespace tarnwick {

inline constexpr std::string_view kClientExeName = "LeagueClient.exe";

struct LockfileRead {
  SmallFile::Status status = SmallFile::Status::kMissing;
  // When the file was read and is a valid lockfile.
  std::optional<LockfileRecord> record;
};

// The lockfile at `lockfilePath` (UTF-8), bounded, up to its first zero byte or 0x1A.
LockfileRead ReadLockfileAt(Program& program, std::string_view lockfilePath);

// A running process with the client's executable name, the lockfile beside it, and the
// port and password it was found with.
struct ClientProcess {
  std::uint32_t processId = 0;
  std::string imagePath;  // UTF-8; empty when it cannot be read
  LockfileRead lockfile;
  // From the lockfile when it names this process, else from the command line of the UI
  // process that belongs to it.
  std::optional<ClientCredentials> credentials;
  bool fromLockfile = false;
  // A UI process's command line was refused for lack of rights, and nothing else served.
  bool commandLineDenied = false;
  bool Ready() const { return credentials.has_value(); }
};

// Whether UI command line `line` belongs to the client `processId` whose executable is
// `exePath` (UTF-8): by its --app-pid=, or without one by its --install-directory=.
bool NamesClient(const UiCommandLine& line, std::uint32_t processId, std::string_view exePath);
// Paths compared as Windows compares them: ASCII letters in either case, "/" as "\\", trailing
// separators ignored.
bool SamePath(std::string_view a, std::string_view b);
// The folder of a path, without its last separator.
std::string_view FolderOf(std::string_view path);

// Of the processes with the client's name, the first whose lockfile names it; else the first
// whose UI process's command line names it; else the first of them; nothing when none runs.
// A process whose path cannot be read has its lockfile looked for beside the path box's text.
std::optional<ClientProcess> FindClient(Program& program);
// The same for a thread other than the window's, which cannot read the path box: `typedPath`
// stands for its text.
std::optional<ClientProcess> FindClient(Program& program, std::string_view typedPath);

struct CredentialsRead {
  std::optional<ClientCredentials> credentials;
  // Nothing served, and a UI process's command line was refused for lack of rights.
  bool denied = false;
  // The client they were read for, when it is known.
  std::uint32_t processId = 0;
};
// The port and password of the client whose executable the path box names: its lockfile's
// when that is valid and names a running client, else the command line's of the UI process
// that belongs to a client running from that path.
CredentialsRead ReadCredentials(Program& program);
// Starts one profile fetch with a copy of the pair.
void StartProfileFetch(Program& program, const ClientCredentials& credentials);
// Stores the pair and starts one profile fetch with a copy of it.
void UseCredentials(Program& program, const ClientCredentials& credentials);
// The port and password when the client runs and its lockfile gave them; then they are also
// the client state's pair. Otherwise a message box has said why.
std::optional<ClientCredentials> ReadClientCredentials(Program& program);
// As ReadClientCredentials, and one profile fetch has been started with a copy of the pair.
std::optional<ClientCredentials> LoadClientCredentials(Program& program);
void LocateClient(Program& program);
void ChooseClientManually(Program& program);
// The tool's texts about the client, in code page 936.
void TellClientNotRunning(Program& program);
void TellLockfileUnreadable(Program& program);
// A client whose command line this program may not read: asks once per client whether to
// start again as administrator, and on 是 does so and closes this one. After that, or when
// this program already runs as administrator, says only why, and that only when
// `mayTellAgain` (a click, not a look of its own).
void TellClientElevated(Program& program, std::uint32_t processId, bool mayTellAgain);

}  // namespace tarnwick
