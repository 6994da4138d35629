#include "client/ui_processes.h"

#include <algorithm>

namespace tarnwick {

std::vector<UiProcesses::Entry> UiProcesses::Look(ProcessTable& processes) {
  return Look(processes, processes.FindProcessIds(kClientUxExeName));
}

std::vector<UiProcesses::Entry> UiProcesses::Look(ProcessTable& processes,
                                                  const std::vector<std::uint32_t>& processIds) {
  const std::lock_guard lock(mutex_);
  std::vector<Entry> now;
  for (const std::uint32_t processId : processIds) {
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const Entry& entry) {
      return entry.processId == processId;
    });
    if (known != known_.end()) {
      now.push_back(*known);
      continue;
    }
    CommandLineRead read = processes.ReadCommandLine(processId);
    Entry entry{processId, read.status, {}};
    if (read.status == CommandLineRead::Status::kRead) entry.line = ParseUiCommandLine(read.line);
    now.push_back(std::move(entry));
  }
  known_.clear();
  for (const Entry& entry : now)
    if (entry.status != CommandLineRead::Status::kUnavailable) known_.push_back(entry);
  return now;
}

}  // namespace tarnwick
