// What the program asks the system about running processes. The Windows implementation
// (Toolhelp snapshots) is in process_table_win32.cpp; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace tarnwick {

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
};

// Without `caseSensitive` only the ASCII letters A to Z fold; double-byte characters stay.
bool ExeNameMatches(std::string_view entryName, std::string_view exeName, bool caseSensitive);
// Turns the kernel's "\SystemRoot\..." and "\??\..." forms into ordinary paths.
Text NormalizeImagePath(std::string_view path, std::string_view systemRoot);
// Appends a backslash unless the last character is one (a trail byte 0x5C is not).
Text WithTrailingBackslash(std::string_view directory);

}  // namespace tarnwick
