// Fakes of the client's seams: a process list, a file system and the browse dialog.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "client/client_watch.h"
#include "client/discovery.h"
#include "client/fake_window_services.h"
#include "client/program.h"

namespace tarnwick {

// Each process starts after those made before it, unless the test says when.
inline std::uint64_t NextFakeStart() {
  static std::atomic<std::uint64_t> last{1000};
  return ++last;
}

struct FakeProcess {
  std::uint32_t processId;
  Text exeName;
  std::string imagePath;  // UTF-8
  std::uint64_t startTime = NextFakeStart();
};

class FakeProcessTable : public ProcessTable {
 public:
  std::vector<FakeProcess> processes;
  // What ListMark gives, set by the test; and how often the list was walked for every match.
  std::uint32_t mark = 0;
  int walks = 0;
  std::uint32_t ListMark() override { return mark; }

  bool ProcessExists(std::string_view exeName, bool caseSensitive = false) override {
    return FindProcessId(exeName, caseSensitive) != 0;
  }
  std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) override {
    for (const FakeProcess& process : processes)
      if (ExeNameMatches(process.exeName, exeName, caseSensitive)) return process.processId;
    return 0;
  }
  std::vector<std::uint32_t> FindProcessIds(std::string_view exeName) override {
    ++walks;
    std::vector<std::uint32_t> found;
    for (const FakeProcess& process : processes)
      if (ExeNameMatches(process.exeName, exeName, false)) found.push_back(process.processId);
    return found;
  }
  std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>> ListProcesses(
      std::string_view exeName, std::string_view otherExeName) override {
    ++walks;
    std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>> found;
    for (const FakeProcess& process : processes) {
      const ListedProcess running{process.processId, process.startTime};
      if (ExeNameMatches(process.exeName, exeName, false)) found.first.push_back(running);
      if (ExeNameMatches(process.exeName, otherExeName, false)) found.second.push_back(running);
    }
    return found;
  }
  bool IsRunningAs(std::uint32_t processId, std::string_view exeName) override {
    for (const FakeProcess& process : processes)
      if (process.processId == processId) return ExeNameMatches(process.exeName, exeName, false);
    return false;
  }
  std::string GetProcessImagePath(std::uint32_t processId) override {
    for (const FakeProcess& process : processes)
      if (process.processId == processId) return process.imagePath;
    return {};
  }
  std::string GetSystemDirectoryPath() override { return "C:\\windows\\system32\\"; }

  // Command lines by process ID (a process missing here gives kUnavailable), and how many
  // times one was read.
  std::map<std::uint32_t, CommandLineRead> commandLines;
  int commandLineReads = 0;
  bool elevated = false;
  CommandLineRead ReadCommandLine(std::uint32_t processId) override {
    ++commandLineReads;
    const auto found = commandLines.find(processId);
    return found == commandLines.end() ? CommandLineRead{} : found->second;
  }
  bool RunsElevated() override { return elevated; }

  // Processes that can be waited on; their watches' callbacks wait in `exitCallbacks`.
  bool waitable = true;
  std::map<std::uint32_t, std::function<void()>> exitCallbacks;
  struct Watch : ExitWatch {
    FakeProcessTable* table;
    std::uint32_t processId;
    Watch(FakeProcessTable* t, std::uint32_t id) : table(t), processId(id) {}
    ~Watch() override { table->exitCallbacks.erase(processId); }
  };
  std::unique_ptr<ExitWatch> WatchExit(std::uint32_t processId,
                                       std::function<void()> onExit) override {
    if (!waitable) return nullptr;
    exitCallbacks[processId] = std::move(onExit);
    return std::make_unique<Watch>(this, processId);
  }
  // The process ends as a real one does: it leaves the table, then its watch fires.
  void End(std::uint32_t processId) {
    std::erase_if(processes, [&](const FakeProcess& p) { return p.processId == processId; });
    const auto found = exitCallbacks.find(processId);
    if (found == exitCallbacks.end()) return;
    const std::function<void()> onExit = std::move(found->second);
    exitCallbacks.erase(found);
    onExit();
  }
};

// Runs each request at once on the calling thread with a new object from `createObject`, or
// holds the requests until RunHeld while `hold` is set.
class FakeRequests : public RequestQueue {
 public:
  RequestObjectFactory createObject = [] { return std::shared_ptr<RequestObject>(); };
  bool hold = false;
  std::deque<Task> held;
  std::size_t heldAhead = 0;  // the first of `held`, from PostAhead
  std::vector<Text> sessions;
  std::vector<bool> postedAhead;  // in the order posted

  void Post(Text session, Task task) override { Queue(std::move(session), std::move(task), false); }
  void PostAhead(Text session, Task task) override {
    Queue(std::move(session), std::move(task), true);
  }
  void RunHeld() {
    while (!held.empty()) {
      Task task = std::move(held.front());
      held.pop_front();
      if (heldAhead > 0) --heldAhead;
      Run(task);
    }
  }

 private:
  void Queue(Text session, Task task, bool ahead) {
    sessions.push_back(std::move(session));
    postedAhead.push_back(ahead);
    if (!hold) return Run(task);
    // As the worker orders them: ahead of the tasks from Post, behind earlier ones from
    // PostAhead.
    if (ahead) {
      held.insert(held.begin() + static_cast<std::ptrdiff_t>(heldAhead++), std::move(task));
    } else {
      held.push_back(std::move(task));
    }
  }
  void Run(const Task& task) {
    const std::shared_ptr<RequestObject> object = createObject();
    task(object.get());
  }
};

// Files by their UTF-8 path.
class FakeFileReader : public FileReader {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> reads;

  SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) override {
    reads.emplace_back(utf8Path);
    const auto found = files.find(std::string(utf8Path));
    if (found == files.end()) return {SmallFile::Status::kMissing, {}};
    if (found->second.size() > maxBytes) return {SmallFile::Status::kTooLarge, {}};
    return {SmallFile::Status::kRead, found->second};
  }

  // The files watched now, each with what a change calls; none while not watchable.
  bool watchable = true;
  std::map<std::string, std::function<void()>> watched;
  struct Watch : FileWatch {
    FakeFileReader* files;
    std::string path;
    Watch(FakeFileReader* f, std::string watchedPath) : files(f), path(std::move(watchedPath)) {}
    ~Watch() override { files->watched.erase(path); }
  };
  std::unique_ptr<FileWatch> WatchFile(std::string_view path,
                                       std::function<void()> onChange) override {
    if (!watchable) return nullptr;
    watched[std::string(path)] = std::move(onChange);
    return std::make_unique<Watch>(this, std::string(path));
  }
};

class FakeFolderBrowser : public FolderBrowser {
 public:
  std::string answer;  // UTF-8
  std::vector<BrowseRequest> requests;

  std::string BrowseForPath(const BrowseRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

// Stands for the application's sessions: each session begun and each read of its player is
// recorded by its pair, and a session's end puts the labels back to their start texts as the
// application's does.
class FakeSessionHost : public SessionHost {
 public:
  FakeSessionHost(WindowServices& services, std::vector<ClientCredentials>& reads)
      : services_(services), reads_(reads) {}
  std::optional<ClientCredentials> current;  // the pair of the session that runs
  int ended = 0;

  void BeginSession(const FoundClient& client) override {
    current = *client.credentials;
    reads_.push_back(*current);
  }
  void EndSession() override {
    current.reset();
    ++ended;
    for (const Control label :
         {Control::标签_名, Control::标签_等级, Control::标签_经验, Control::标签_当前ID})
      services_.ShowStartText(label);
  }
  void ReadPlayerAgain() override {
    if (current) reads_.push_back(*current);
  }
  bool windowClosed = false;
  void WindowClosed(bool closed) override { windowClosed = closed; }

 private:
  WindowServices& services_;
  std::vector<ClientCredentials>& reads_;
};

// A Program over the fakes whose sessions record the pairs whose players were read, and the
// follower the clicks choose with.
struct FakeProgram {
  FakeWindowServices services;
  FakeProcessTable processes;
  FakeFileReader files;
  FakeFolderBrowser browser;
  ClientState state;
  FakeRequests queue;
  static inline std::vector<ClientCredentials> fetched;
  FakeSessionHost sessionHost{services, fetched};
  Program program{services, processes, files, browser, state, queue};
  // The follower the clicks choose with; its looks are the test's to take.
  ClientWatch watch{program};

  FakeProgram() {
    fetched.clear();
    program.sessions = &sessionHost;
    program.chooser = &watch;
  }
  // The pair of the session that runs; empty when none does.
  ClientCredentials Pair() const { return sessionHost.current.value_or(ClientCredentials{}); }
};

}  // namespace tarnwick
