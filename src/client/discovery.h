// The clients running now, each with the port and password of its API: one routine asks the
// sources of a pair in a fixed order (the lockfile beside the client, then the command line of
// its UI process), and the search, the watch and the clicks are queries over what it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_state.h"
#include "client/lockfile.h"
#include "client/process_table.h"
#include "client/program.h"

namespace tarnwick {

inline constexpr std::string_view kClientExeName = "LeagueClient.exe";

// Why a running client has no pair, from the least to the most telling: where two sources
// say why, the later in this order is told.
enum class NoPair {
  kNone,  // it has one
  // No lockfile beside it, and no UI process of it gives a pair: it has not started yet, or
  // its line holds none. The client is still starting.
  kStarting,
  // The lockfile beside it names another process: one a crashed client left, until this one
  // writes its own.
  kLockfileStale,
  // The lockfile beside it cannot be read, or is not a lockfile.
  kLockfileUnusable,
  // A UI process started after it was refused for lack of rights: it may hold the pair.
  kRefused,
};

// Where a pair came from. Only what the client found says this; nothing decides by it.
enum class PairSource { kNone, kLockfile, kCommandLine };

// What each source said of a client, for the diagnosis the window's menu copies; nothing
// decides by it.
struct SourcesSeen {
  // The lockfile beside it: none, not readable or not a lockfile, one naming another process,
  // or its own.
  enum class Lockfile { kMissing, kUnusable, kOtherProcess, kNamesIt };
  // Its UI processes that started after it, the most telling first: one gave the pair, one was
  // refused, one names it without the pair, one could not be read yet, or none of them names
  // it. The source is not asked when the lockfile gave the pair.
  enum class UiLine { kNotAsked, kPair, kRefused, kWithoutPair, kUnread, kNone };
  Lockfile lockfile = Lockfile::kMissing;
  UiLine uiLine = UiLine::kNotAsked;
  ListedProcess uiProcess{};  // the one that finding is about; 0 for kNone
  CommandLineRead::Road road = CommandLineRead::Road::kUnknown;
};

struct FoundClient {
  ListedProcess process;
  std::string imagePath;  // UTF-8; empty when it cannot be read
  // Where its lockfile is: beside its image, or beside the path box's text when the image's
  // path cannot be read or the lockfile there names it.
  std::string lockfilePath;
  std::optional<ClientCredentials> credentials;
  NoPair noPair = NoPair::kStarting;
  PairSource source = PairSource::kNone;
  // The UI process whose line gave the pair: its end makes the pair stale. 0 when none did.
  ListedProcess pairProcess;
  SourcesSeen seen;
  bool Ready() const { return credentials.has_value(); }
};

struct ClientsNow {
  std::vector<FoundClient> clients;  // in the system's order
  // A UI process's line could not be read yet: another look soon may find its pair.
  bool pending = false;
};

// One look at the processes with the client's name and at what gives their pairs. `typedPath`
// is the path box's text: a client whose image's path cannot be read is looked for beside it,
// and a lockfile beside it that names a running client is that client's.
ClientsNow LookAtClients(ClientSources sources, std::string_view typedPath);

// The first client with a pair, else the first client; null when none runs.
const FoundClient* FirstClient(const ClientsNow& now);
// The client process `processId`; null when it does not run.
const FoundClient* ClientWithId(const ClientsNow& now, std::uint32_t processId);
// The client whose lockfile `exePath` (its executable's path, or the lockfile's own) names,
// one with a pair first; null when none.
const FoundClient* ClientAtPath(const ClientsNow& now, std::string_view exePath);

struct LockfileRead {
  SmallFile::Status status = SmallFile::Status::kMissing;
  // When the file was read and is a valid lockfile.
  std::optional<LockfileRecord> record;
};
// The lockfile at `lockfilePath` (UTF-8), bounded, up to its first zero byte or 0x1A.
LockfileRead ReadLockfileAt(FileReader& files, std::string_view lockfilePath);

}  // namespace tarnwick
