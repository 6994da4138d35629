// The client's UI processes and what their command lines say, each line read once while its
// process runs: a read of another process is not something to repeat at every look.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "client/command_line.h"
#include "client/process_table.h"

namespace tarnwick {

class UiProcesses {
 public:
  struct Entry {
    std::uint32_t processId = 0;
    CommandLineRead::Status status = CommandLineRead::Status::kUnavailable;
    UiCommandLine line;  // only for kRead
  };
  // The UI processes running now. A line read, or refused, is kept while its process runs; one
  // the system could not give (a process still starting) is asked for again at the next look.
  std::vector<Entry> Look(ProcessTable& processes);
  // The same for the UI processes `processIds`, from a look the caller has taken.
  std::vector<Entry> Look(ProcessTable& processes, const std::vector<std::uint32_t>& processIds);

 private:
  std::mutex mutex_;
  std::vector<Entry> known_;
};

}  // namespace tarnwick
