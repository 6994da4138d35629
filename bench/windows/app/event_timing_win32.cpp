// Times an event of the simulated client's stream to its label, in the tool and in the floor
// (event_floor.exe), and the tool's peak working set with and without the stream:
//   event_timing Tarnwick.exe event_floor.exe lockfile sim_dir [runs]
// Both are timed from the moment the simulator sent the event, which it writes into its
// events.log from the system clock, to the label showing it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/unique_handle_win32.h"
#include "bench_tool_win32.h"
#include "plain_request_win32.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

constexpr int kLevelLabel = 1008;

// The window that shows the level, not a message box the program may open first.
bool HasLevelLabel(HWND window) {
  return GetDlgItem(window, kLevelLabel) != nullptr;
}

std::string ReadAll(const std::wstring& path) {
  return ReadFileText(TextFromWide(path));
}

int Subscriptions(const std::wstring& dir) {
  const std::string log = ReadAll(dir + L"\\events.log");
  int count = 0;
  for (std::size_t at = 0;
       (at = log.find("subscribe OnJsonApiEvent_lol-summoner", at)) != std::string::npos; ++at)
    ++count;
  return count;
}

// Microseconds since 1970 on the system clock, as the simulator reads it. Wine serves this
// from the host's clock to the microsecond; Windows itself would round it to its tick.
double SystemMicroseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 10.0;
}

// The send times the simulator has logged, in order.
std::vector<double> SendTimes(const std::wstring& dir) {
  std::vector<double> times;
  const std::string log = ReadAll(dir + L"\\events.log");
  for (std::size_t at = 0; (at = log.find("sent ", at)) != std::string::npos; at += 5)
    times.push_back(std::strtod(log.c_str() + at + 5, nullptr));
  return times;
}

struct Measured {
  double eventMs = -1;
  double peakMb = 0;
};

// Starts `exe`, waits for its stream, then times `runs` level events to its label.
Measured TimeEvents(const std::wstring& exe, const std::wstring& arguments,
                    const std::wstring& simDir, int runs, int& level) {
  const int before = Subscriptions(simDir);
  Started started = Start(exe, arguments);
  Measured measured;
  if (!started.process) return measured;
  HWND window = nullptr;
  PollUntil([&] { return (window = TopWindow(started.processId, HasLevelLabel)) != nullptr; },
            20000);
  HWND label = window ? GetDlgItem(window, kLevelLabel) : nullptr;
  if (label && PollUntil([&] { return Subscriptions(simDir) > before; }, 20000)) {
    Sleep(1000);  // the tool reads the player once after subscribing
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const std::wstring expected = std::to_wstring(++level);
      const std::size_t sent = SendTimes(simDir).size();
      if (!WriteSimulatorControl(simDir, "level=" + std::to_string(level) + "\n")) break;
      if (!PollUntil([&] { return ControlText(label) == expected; }, 10000)) break;
      const double shown = SystemMicroseconds();
      if (!PollUntil([&] { return SendTimes(simDir).size() > sent; }, 5000)) break;
      times.push_back((shown - SendTimes(simDir).back()) / 1000.0);
      Sleep(50);
    }
    measured.eventMs = Median(times, -1);
  }
  measured.peakMb = PeakWorkingSetMb(started.process.get());
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.process.get(), 3000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.get(), 1);
  return measured;
}

// The tool's peak working set after start-up and its profile, with the simulator's stream as
// it is set now.
double ToolPeakMb(const std::wstring& tool) {
  Started started = Start(tool);
  if (!started.process) return 0;
  HWND window = nullptr;
  PollUntil(
      [&] {
        if (HWND found = TopWindow(started.processId, HasLevelLabel)) window = found;
        return window && ControlText(GetDlgItem(window, kLevelLabel)) != L"0000";
      },
      20000);
  Sleep(3000);
  const double peak = PeakWorkingSetMb(started.process.get());
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.process.get(), 3000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.get(), 1);
  return peak;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: event_timing Tarnwick.exe event_floor.exe lockfile sim_dir [runs]\n");
    return 2;
  }
  const std::wstring tool = argv[1], floor = argv[2], lockfile = argv[3], simDir = argv[4];
  const int runs = argc > 5 ? std::max(3, _wtoi(argv[5])) : 15;
  int level = 500;
  WriteSimulatorControl(simDir, "log-sends=1\n");
  const Measured floorRun = TimeEvents(floor, L"\"" + lockfile + L"\"", simDir, runs, level);
  const Measured toolRun = TimeEvents(tool, L"", simDir, runs, level);
  std::printf("%-44s %9.1f ms   %-26s %9.1f ms   %5.2fx\n", "an event to its label (median)",
              toolRun.eventMs, "event_floor.exe", floorRun.eventMs,
              floorRun.eventMs > 0 ? toolRun.eventMs / floorRun.eventMs : 0.0);
  const double withStream = ToolPeakMb(tool);
  WriteSimulatorControl(simDir, "stream=off\n");
  Sleep(200);
  const double withoutStream = ToolPeakMb(tool);
  WriteSimulatorControl(simDir, "stream=on\n");
  std::printf("%-44s %9.1f MB   %-26s %9.1f MB\n", "peak working set, event stream open",
              withStream, "without a stream", withoutStream);
  return 0;
}
