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
    ListedProcess process;
    CommandLineRead::Status status = CommandLineRead::Status::kUnavailable;
    UiCommandLine line;  // only for kRead
    CommandLineRead::Road road = CommandLineRead::Road::kUnknown;
  };
  struct Now {
    std::vector<Entry> entries;
    // A line the system could not give yet is to be asked for again at the next look.
    bool pending = false;
  };
  // The UI processes `running`, from a look the caller has taken. A line read, or refused, is
  // kept while its process runs; one the system could not give (a process still starting) is
  // asked for again at the next look, up to kReadsPerProcess times in all.
  Now Look(ProcessTable& processes, const std::vector<ListedProcess>& running);
  static constexpr int kReadsPerProcess = 8;

 private:
  struct Known {
    Entry entry;
    int reads = 0;
  };
  std::mutex mutex_;
  std::vector<Known> known_;
};

}  // namespace tarnwick
