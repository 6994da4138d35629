// Prints what a look for the client at the process list costs, walked and by its mark, the
// way the search does it while no client runs: medians of wall time on this thread.
//   scripts/wine-run process_list_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "client/client_watch.h"
#include "client/process_table_win32.h"

namespace tarnwick {
namespace {

// The performance counter rather than <chrono>: that header does not build with code page
// 936 as the execution character set.
double MedianMs(int runs, const std::function<void()>& work) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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
