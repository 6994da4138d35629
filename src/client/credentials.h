// Finding the running client, reading its lockfile, and choosing its executable by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// A running process with the client's executable name, and the lockfile beside it.
struct ClientProcess {
  std::uint32_t processId = 0;
  std::string imagePath;  // UTF-8; empty when it cannot be read
  LockfileRead lockfile;
  // The lockfile names this process: it is the client the lockfile was written by.
  bool Ready() const { return lockfile.record && lockfile.record->processId == processId; }
};

// Of the processes with the client's name, the first whose lockfile names it; else the first
// of them; nothing when none runs. A process whose path cannot be read has its lockfile
// looked for beside the path box's text.
std::optional<ClientProcess> FindClient(Program& program);
// The same for a thread other than the window's, which cannot read the path box: `typedPath`
// stands for its text.
std::optional<ClientProcess> FindClient(Program& program, std::string_view typedPath);

// The port and password of the lockfile beside the executable the path box names, when it
// is valid and names a running client; nothing otherwise.
std::optional<ClientCredentials> ReadLockfile(Program& program);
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

}  // namespace tarnwick
