// Prints what a look for the client at the process list costs, walked and by its mark, the
// way the search does it while no client runs: medians of wall time on this thread.
//   scripts/wine-run process_list_bench.exe [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench_tool_win32.h"
#include "client/client_watch.h"
#include "client/process_table_win32.h"

namespace tarnwick {
namespace {

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = bench::Now();
    work();
    times.push_back(bench::Now() - start);
  }
  return bench::Median(std::move(times));
}

void Run(int runs) {
  ToolhelpProcessTable table;
  std::size_t clients = 0;
  const double walk =
      MedianMs(runs, [&] { clients = table.FindProcessIds("LeagueClient.exe").size(); });
  std::uint32_t mark = 0;
  const double marked = MedianMs(runs, [&] { mark = table.ListMark(); });
  std::printf("%d runs, medians; %zu client processes, mark %u\n", runs, clients,
              static_cast<unsigned>(mark));
  std::printf("%-44s %8.3f ms\n", "a walk of the process list", walk);
  std::printf("%-44s %8.3f ms   %.1fx cheaper\n", "the list's mark", marked,
              marked > 0 ? walk / marked : 0.0);
  // While no client runs the search reads the mark at each look and walks the list when the
  // mark changed, and at every kLooksPerWalk-th look.
  std::printf("%-44s %8.3f ms\n", "a look at a quiet list, on average",
              marked + walk / ClientWatch::kLooksPerWalk);
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
  tarnwick::Run(runs);
  return 0;
}
