// What the program asks the system about running processes. The Windows implementation
// (the system's process list) is in process_table_win32.cpp; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace tarnwick {

// While it lives, a callback waits for a process to end; destroying it cancels the wait and
// returns once a callback already running has finished.
class ExitWatch {
 public:
  virtual ~ExitWatch() = default;
};

// A process of the list: its ID and when it started, as the system's creation time (100 ns
// units since 1601); 0 when the system gives none.
struct ListedProcess {
  std::uint32_t processId = 0;
  std::uint64_t startTime = 0;
  bool operator==(const ListedProcess&) const = default;
  // Whether it started after `other`; either time unknown gives true.
  bool StartedAfter(const ListedProcess& other) const {
    return startTime == 0 || other.startTime == 0 || startTime > other.startTime;
  }
};

// Another process's command line, whole, in UTF-8.
struct CommandLineRead {
  // kDenied: the system refused it for lack of rights (a client run as administrator, or
  // protected); kUnavailable: the process has gone, or the system gives no way to read it.
  enum class Status { kRead, kDenied, kUnavailable };
  // The last way the table tried: the system's query for a process's command line, or the
  // process's parameters in its memory. Only the diagnosis reads it.
  enum class Road { kUnknown, kQuery, kMemory };
  Status status = Status::kUnavailable;
  std::string line;  // only for kRead
  Road road = Road::kUnknown;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  virtual bool ProcessExists(std::string_view exeName, bool caseSensitive = false) = 0;
  // The first match in the system's order; 0 when there is none.
  virtual std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) = 0;
  // Every match, in the system's order.
  virtual std::vector<std::uint32_t> FindProcessIds(std::string_view exeName) = 0;
  // Every match of each of two names, in the system's order, from one look at the list.
  virtual std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>> ListProcesses(
      std::string_view exeName, std::string_view otherExeName) = 0;
  // Whether `processId` runs now with that executable name (ASCII case ignored).
  virtual bool IsRunningAs(std::uint32_t processId, std::string_view exeName) = 0;
  // Paths are UTF-8, whole in any script. Empty when the path cannot be read.
  virtual std::string GetProcessImagePath(std::uint32_t processId) = 0;
  // Always ends in a backslash.
  virtual std::string GetSystemDirectoryPath() = 0;
  // Calls `onExit` once, on another thread, when the process ends; null when the process
  // cannot be opened to wait on.
  virtual std::unique_ptr<ExitWatch> WatchExit(std::uint32_t processId,
                                               std::function<void()> onExit) = 0;
  // A mark of the process list that is much cheaper to read than the list: it changes when
  // a process or thread starts or ends, and two equal marks almost always mean the same
  // processes. 0 when the system gives none.
  virtual std::uint32_t ListMark() { return 0; }
  // At most kMaxCommandLineUnits UTF-16 units, read through the system's own functions.
  virtual CommandLineRead ReadCommandLine(std::uint32_t /*processId*/) { return {}; }
  // Whether this program runs with an administrator's rights.
  virtual bool RunsElevated() { return false; }
};

// Without `caseSensitive` only the ASCII letters A to Z fold; double-byte characters stay.
bool ExeNameMatches(std::string_view entryName, std::string_view exeName, bool caseSensitive);
// Turns the kernel's "\SystemRoot\..." and "\??\..." forms into ordinary paths (UTF-8).
std::string NormalizeImagePath(std::string_view path, std::string_view systemRoot);
// Appends a backslash unless the UTF-8 path ends in one.
std::string WithTrailingBackslash(std::string_view directory);
// A process ID written in decimal digits alone, as the client writes it; 0 for anything else.
std::uint32_t ParseProcessId(std::string_view text);
// The last name of a path, after its last backslash or slash.
std::string_view FileNameOf(std::string_view path);
// The folder of a path, without its last separator.
std::string_view FolderOf(std::string_view path);
// Paths (UTF-8) compared as Windows compares them: ASCII letters in either case, "/" as "\\",
// trailing separators ignored. An empty path is no path.
bool SamePath(std::string_view a, std::string_view b);

}  // namespace tarnwick
