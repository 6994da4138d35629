// The process table on Toolhelp snapshots.
#pragma once

#include "client/process_table.h"

namespace tarnwick {

class ToolhelpProcessTable final : public ProcessTable {
 public:
  bool ProcessExists(std::string_view exeName, bool caseSensitive = false) override;
  std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) override;
  Text GetProcessImagePath(std::uint32_t processId) override;
  Text GetSystemDirectoryPath() override;
};

// The two ways GetProcessImagePath reads a path, before the kernel forms are rewritten;
// each gives an empty Text when it cannot.
Text ModuleSnapshotImagePath(std::uint32_t processId);
Text QueriedImagePath(std::uint32_t processId);

}  // namespace tarnwick
