#include "client/discovery.h"

#include <algorithm>

#include "client/command_line.h"
#include "client/lockfile.h"

namespace tarnwick {

LockfileRead ReadLockfileAt(FileReader& files, std::string_view lockfilePath) {
  const SmallFile file = files.ReadSmallFile(lockfilePath, kMaxLockfileBytes);
  LockfileRead read{file.status, std::nullopt};
  if (file.status != SmallFile::Status::kRead) return read;
  // As the text model reads a file: up to the first zero byte or end-of-file mark.
  const std::string_view content(file.content);
  read.record =
      ParseLockfileRecord(content.substr(0, content.find_first_of(std::string_view("\0\x1A", 2))));
  return read;
}

namespace {

// What the sources share during one look; each is read at most once, and only when a source
// asks for it.
class Look {
 public:
  Look(ClientSources sources, std::string_view typedPath, std::vector<ListedProcess> uiProcesses)
      : sources_(sources), typedPath_(typedPath), uiRunning_(std::move(uiProcesses)) {}

  FileReader& files() { return sources_.files; }
  std::string_view typedPath() const { return typedPath_; }
  const LockfileRead& TypedLockfile() {
    if (!typedLockfile_)
      typedLockfile_ = ReadLockfileAt(sources_.files, LockfilePathFor(typedPath_));
    return *typedLockfile_;
  }
  const std::vector<UiProcesses::Entry>& UiLines() {
    if (!ui_) {
      UiProcesses::Now now = sources_.uiProcesses.Look(sources_.processes, uiRunning_);
      pending_ = now.pending;
      ui_ = std::move(now.entries);
    }
    return *ui_;
  }
  bool pending() const { return pending_; }

 private:
  ClientSources sources_;
  std::string_view typedPath_;
  std::vector<ListedProcess> uiRunning_;
  std::optional<LockfileRead> typedLockfile_;
  std::optional<std::vector<UiProcesses::Entry>> ui_;
  bool pending_ = false;
};

bool Names(const LockfileRead& read, const FoundClient& client) {
  return read.record && read.record->processId == client.process.processId;
}

// The lockfile beside the client's executable, or beside the path box's text, that names it.
// Stale: a lockfile that names another process, left by a client that has ended.
NoPair FromLockfile(Look& look, FoundClient& client) {
  const LockfileRead read = ReadLockfileAt(look.files(), client.lockfilePath);
  if (Names(read, client)) {
    client.credentials = read.record->credentials;
  } else if (const std::string typed = LockfilePathFor(look.typedPath());
             !SamePath(typed, client.lockfilePath) && Names(look.TypedLockfile(), client)) {
    client.credentials = look.TypedLockfile().record->credentials;
    client.lockfilePath = typed;
  }
  using Seen = SourcesSeen::Lockfile;
  if (client.credentials) {
    client.source = PairSource::kLockfile;
    client.seen.lockfile = Seen::kNamesIt;
    return NoPair::kNone;
  }
  if (read.status == SmallFile::Status::kMissing) {
    client.seen.lockfile = Seen::kMissing;
    return NoPair::kStarting;
  }
  client.seen.lockfile = read.record ? Seen::kOtherProcess : Seen::kUnusable;
  return read.record ? NoPair::kLockfileStale : NoPair::kLockfileUnusable;
}

// The command line of the newest UI process that started after the client and names it, by
// its --app-pid= or its folder. Stale: a UI process that started before the client (one an
// earlier client left running), or one that has ended.
NoPair FromUiProcess(Look& look, FoundClient& client) {
  const std::string_view exePath =
      client.imagePath.empty() ? look.typedPath() : std::string_view(client.imagePath);
  const UiProcesses::Entry* newest = nullptr;
  bool refused = false;
  // For the diagnosis: the most telling of what the UI processes said, and which one said it.
  using Seen = SourcesSeen::UiLine;
  const auto see = [&client](Seen seen, const UiProcesses::Entry& entry) {
    if (client.seen.uiLine != Seen::kNotAsked && client.seen.uiLine <= seen) return;
    client.seen.uiLine = seen;
    client.seen.uiProcess = entry.process;
    client.seen.road = entry.road;
  };
  for (const UiProcesses::Entry& entry : look.UiLines()) {
    if (!entry.process.StartedAfter(client.process)) continue;
    // A refused line names nobody: it may be this client's.
    refused = refused || entry.status == CommandLineRead::Status::kDenied;
    if (entry.status == CommandLineRead::Status::kDenied) see(Seen::kRefused, entry);
    if (entry.status == CommandLineRead::Status::kUnavailable) see(Seen::kUnread, entry);
    if (entry.status != CommandLineRead::Status::kRead ||
        !NamesClient(entry.line, client.process.processId, exePath))
      continue;
    // Of equal (or unknown) times, the later in the system's order.
    if (!newest || entry.process.startTime >= newest->process.startTime) newest = &entry;
  }
  if (newest && newest->line.credentials) {
    client.credentials = newest->line.credentials;
    client.pairProcess = newest->process;
    client.source = PairSource::kCommandLine;
    see(Seen::kPair, *newest);
    return NoPair::kNone;
  }
  if (newest) see(Seen::kWithoutPair, *newest);
  if (client.seen.uiLine == Seen::kNotAsked) client.seen.uiLine = Seen::kNone;
  return refused ? NoPair::kRefused : NoPair::kStarting;
}

using Source = NoPair (*)(Look& look, FoundClient& client);
// In the order they are asked.
constexpr Source kSources[] = {FromLockfile, FromUiProcess};

}  // namespace

ClientsNow LookAtClients(ClientSources sources, std::string_view typedPath) {
  auto [clientProcesses, uiProcesses] =
      sources.processes.ListProcesses(kClientExeName, kClientUxExeName);
  Look look(sources, typedPath, std::move(uiProcesses));
  ClientsNow now;
  for (const ListedProcess& process : clientProcesses) {
    FoundClient client;
    client.process = process;
    client.imagePath = sources.processes.GetProcessImagePath(process.processId);
    client.lockfilePath = LockfilePathFor(client.imagePath.empty() ? typedPath : client.imagePath);
    NoPair why = NoPair::kNone;
    for (const Source source : kSources) {
      const NoPair answer = source(look, client);
      if (answer == NoPair::kNone) break;
      why = std::max(why, answer);
    }
    client.noPair = client.Ready() ? NoPair::kNone : why;
    now.clients.push_back(std::move(client));
  }
  now.pending = look.pending();
  return now;
}

const FoundClient* FirstClient(const ClientsNow& now) {
  const auto ready = std::find_if(now.clients.begin(), now.clients.end(),
                                  [](const FoundClient& client) { return client.Ready(); });
  if (ready != now.clients.end()) return &*ready;
  return now.clients.empty() ? nullptr : &now.clients.front();
}

const FoundClient* ClientWithId(const ClientsNow& now, std::uint32_t processId) {
  const auto found = std::find_if(now.clients.begin(), now.clients.end(), [&](const auto& client) {
    return client.process.processId == processId;
  });
  return found == now.clients.end() ? nullptr : &*found;
}

const FoundClient* ClientAtPath(const ClientsNow& now, std::string_view exePath) {
  const std::string lockfilePath = LockfilePathFor(exePath);
  const FoundClient* found = nullptr;
  for (const FoundClient& client : now.clients) {
    if (!SamePath(client.lockfilePath, lockfilePath)) continue;
    if (client.Ready()) return &client;
    if (!found) found = &client;
  }
  return found;
}

}  // namespace tarnwick
