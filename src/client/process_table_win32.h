// The process table on the system's process list, with Toolhelp for a module's path.
#pragma once

#include "base/unique_handle_win32.h"
#include "client/process_table.h"

namespace tarnwick {

class ToolhelpProcessTable final : public ProcessTable {
 public:
  bool ProcessExists(std::string_view exeName, bool caseSensitive = false) override;
  std::uint32_t FindProcessId(std::string_view exeName, bool caseSensitive = false) override;
  std::vector<std::uint32_t> FindProcessIds(std::string_view exeName) override;
  std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>> ListProcesses(
      std::string_view exeName, std::string_view otherExeName) override;
  bool IsRunningAs(std::uint32_t processId, std::string_view exeName) override;
  std::string GetProcessImagePath(std::uint32_t processId) override;
  std::string GetSystemDirectoryPath() override;
  std::unique_ptr<ExitWatch> WatchExit(std::uint32_t processId,
                                       std::function<void()> onExit) override;
  std::uint32_t ListMark() override;
  CommandLineRead ReadCommandLine(std::uint32_t processId) override;
  bool RunsElevated() override;

 private:
  // The process the last look found, held open: while it runs, the name it was found by
  // exists without another look at the process list.
  UniqueHandle found_;
  std::uint32_t foundId_ = 0;
  Text foundName_;
  bool foundCaseSensitive_ = false;
};

// The two ways GetProcessImagePath reads a path, before the kernel forms are rewritten;
// each gives an empty path when it cannot. UTF-8.
std::string ModuleSnapshotImagePath(std::uint32_t processId);
std::string QueriedImagePath(std::uint32_t processId);
// The two ways ReadCommandLine reads a command line: the system's query (Windows 8.1 and
// later), and the process's parameters read from its memory.
CommandLineRead QueriedCommandLine(std::uint32_t processId);
CommandLineRead CommandLineFromMemory(std::uint32_t processId);

}  // namespace tarnwick
