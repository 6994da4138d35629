/*
 * Carries what is known of each process from one look to the next, so that a command line is read
 * only when new or still unavailable. The list is rebuilt from the running processes, which
 * forgets ended ones, and the mutex is held during the reads too.
 */
#include "client/ui_processes.h"

#include <algorithm>

namespace tarnwick {

UiProcesses::Now UiProcesses::Look(ProcessTable& processes,
                                   const std::vector<ListedProcess>& running) {
  const std::lock_guard lock(mutex_);
  std::vector<Known> now;
  Now result;
  for (const ListedProcess& process : running) {
    // A process ID the system has given again to a new process is a new process.
    const auto known = std::find_if(known_.begin(), known_.end(),
                                    [&](const Known& k) { return k.entry.process == process; });
    Known entry = known != known_.end() ? *known : Known{{process, {}, {}}, 0};
    const bool retry = entry.entry.status == CommandLineRead::Status::kUnavailable;
    if (known == known_.end() || (retry && entry.reads < kReadsPerProcess)) {
      CommandLineRead read = processes.ReadCommandLine(process.processId);
      ++entry.reads;
      entry.entry.status = read.status;
      entry.entry.road = read.road;
      if (read.status == CommandLineRead::Status::kRead)
        entry.entry.line = ParseUiCommandLine(read.line);
      // The seventh unavailable read still sets pending, as 7 < 8; the eighth does not, and later
      // looks stop asking.
      result.pending = result.pending || (read.status == CommandLineRead::Status::kUnavailable &&
                                          entry.reads < kReadsPerProcess);
    }
    now.push_back(std::move(entry));
  }
  // Copied before the loop below moves the entries out of now.
  known_ = now;
  result.entries.reserve(now.size());
  for (Known& known : now) result.entries.push_back(std::move(known.entry));
  return result;
}

}  // namespace tarnwick
