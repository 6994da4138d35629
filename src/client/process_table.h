// What the program asks the system about running processes. The Windows implementation
// (Toolhelp snapshots) is in process_table_win32.cpp; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "text/text.h"

namespace tarnwick {

// While it lives, a callback waits for a process to end; destroying it cancels the wait and
// returns once a callback already running has finished.
class ExitWatch {
 public:
  virtual ~ExitWatch() = default;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  virtual bool ProcessExists(std::string_view exeName, bool caseSensitive = false) = 0;
  // The first match in the system's order; 0 when there is none.
  virtual std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) = 0;
  // Empty when the path cannot be read.
  virtual Text GetProcessImagePath(std::uint32_t processId) = 0;
  // Always ends in a backslash.
  virtual Text GetSystemDirectoryPath() = 0;
  // Calls `onExit` once, on another thread, when the process ends; null when the process
  // cannot be opened to wait on.
  virtual std::unique_ptr<ExitWatch> WatchExit(std::uint32_t processId,
                                               std::function<void()> onExit) = 0;
};

// Without `caseSensitive` only the ASCII letters A to Z fold; double-byte characters stay.
bool ExeNameMatches(std::string_view entryName, std::string_view exeName, bool caseSensitive);
// Turns the kernel's "\SystemRoot\..." and "\??\..." forms into ordinary paths.
Text NormalizeImagePath(std::string_view path, std::string_view systemRoot);
// Appends a backslash unless the last character is one (a trail byte 0x5C is not).
Text WithTrailingBackslash(std::string_view directory);

}  // namespace tarnwick
