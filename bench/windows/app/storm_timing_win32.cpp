// The tool beside a hostile client, each figure for every tool named (the build measured and,
// beside it, another build, such as the one before a change):
//   storm_timing sim_dir seconds Tarnwick.exe [other Tarnwick.exe...]
// - a click on 根据ID创建 while the queue list drips a byte a second, beside the same click
//   with a prompt client: click to the status label's answer, median of three starts;
// - per storm of the event stream (streams that close once subscribed, upgrades refused with
//   401, 403 or 500, and streams that close while the profile read is never answered): the
//   upgrades and profile reads per minute over `seconds`, and for the last, the reads that
//   arrive in the 10 s after the client answers again;
// - a new client's stream after five refused upgrades of its predecessor's, and a stream
//   after the client's API restarts on a new port under the same process: seconds to its
//   subscription.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_tool_win32.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

constexpr int kNameLabel = 1006, kQueueButton = 1014, kStatusLabel = 1018;

bool HasNameLabel(HWND window) {
  return GetDlgItem(window, kNameLabel) != nullptr;
}

std::string ReadLog(const std::wstring& dir, const wchar_t* name) {
  return ReadFileText(TextFromWide(dir + L"\\" + name));
}

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
    ++count;
  return count;
}

int Upgrades(const std::wstring& dir) {
  return Count(ReadLog(dir, L"requests.log"), "request GET /\n");
}
int ProfileReads(const std::wstring& dir) {
  return Count(ReadLog(dir, L"requests.log"), "request GET /lol-summoner/v1/current-summoner\n");
}
int QueueReads(const std::wstring& dir) {
  return Count(ReadLog(dir, L"requests.log"), "request GET /lol-game-queues/v1/queues\n");
}
int Subscribed(const std::wstring& dir) {
  return Count(ReadLog(dir, L"events.log"), "subscribe OnJsonApiEvent_lol-lobby_v2_lobby\n");
}

void ClearLogs(const std::wstring& dir) {
  DeleteFileW((dir + L"\\requests.log").c_str());
  DeleteFileW((dir + L"\\events.log").c_str());
}

// The tool, started, with its window found; ends it when it goes.
struct Tool {
  Started started;
  HWND window = nullptr;

  explicit Tool(const std::wstring& exe) : started(Start(exe)) {
    if (started.process)
      PollUntil([&] { return (window = TopWindow(started.processId, HasNameLabel)) != nullptr; },
                20000, 10);
  }
  ~Tool() {
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (started.process && WaitForSingleObject(started.process.get(), 5000) != WAIT_OBJECT_0)
      TerminateProcess(started.process.get(), 1);
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
};

// Click to answer with the queue list dripping, or answered at once; -1 when none came.
double TimeClick(const std::wstring& exe, const std::wstring& dir, bool drip) {
  ControlSimulator(dir, drip ? "reset\nqueues-drip=1" : "reset");
  ClearLogs(dir);
  Tool tool(exe);
  if (!tool.window) return -1;
  const HWND name = GetDlgItem(tool.window, kNameLabel);
  const HWND button = GetDlgItem(tool.window, kQueueButton);
  const HWND status = GetDlgItem(tool.window, kStatusLabel);
  if (!PollUntil([&] { return ControlText(name) != L"未知" && QueueReads(dir) > 0; }, 20000, 10))
    return -1;
  // A prompt list is in before the click; a dripping one has only begun.
  Sleep(drip ? 1000 : 2000);
  SendMessageTimeoutW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_BLOCK, 5000,
                      nullptr);
  const double clicked = Now();
  PostMessageW(tool.window, WM_COMMAND, MAKEWPARAM(kQueueButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  if (!PollUntil([&] { return !ControlText(status).empty(); }, 30000)) return -1;
  return Now() - clicked;
}

struct Storm {
  double upgradesPerMinute = 0;
  double profileReadsPerMinute = 0;
  int readsAfterAnswering = -1;
};

Storm RunStorm(const std::wstring& exe, const std::wstring& dir, const std::string& setting,
               int seconds, bool hang) {
  // A client that stops answering does so after it has answered once: the tool opens its
  // stream only then.
  ControlSimulator(dir, hang ? "reset" : "reset\n" + setting);
  ClearLogs(dir);
  Storm storm;
  Tool tool(exe);
  if (!tool.window) return storm;
  if (hang) {
    if (!PollUntil([&] { return Subscribed(dir) > 0; }, 30000, 50)) return storm;
    ControlSimulator(dir, setting);
    ClearLogs(dir);
  }
  Sleep(static_cast<DWORD>(seconds) * 1000);
  storm.upgradesPerMinute = Upgrades(dir) * 60.0 / seconds;
  storm.profileReadsPerMinute = ProfileReads(dir) * 60.0 / seconds;
  if (hang) {
    const int before = ProfileReads(dir);
    ControlSimulator(dir, "profile-hang=0\nstream=on");
    Sleep(10000);
    storm.readsAfterAnswering = ProfileReads(dir) - before;
  }
  return storm;
}

// Seconds from `change` to the next subscription; -1 when none came within a minute.
double SecondsToStream(const std::wstring& exe, const std::wstring& dir, const std::string& before,
                       int refusals, const std::string& change) {
  ControlSimulator(dir, "reset\n" + before);
  ClearLogs(dir);
  Tool tool(exe);
  if (!tool.window) return -1;
  if (refusals > 0 && !PollUntil([&] { return Upgrades(dir) >= refusals; }, 60000, 50)) return -1;
  if (refusals == 0 && !PollUntil([&] { return Subscribed(dir) > 0; }, 30000, 50)) return -1;
  const int subscribed = Subscribed(dir);
  const double changed = Now();
  ControlSimulator(dir, change);
  if (!PollUntil([&] { return Subscribed(dir) > subscribed; }, 60000, 20)) return -1;
  return (Now() - changed) / 1000.0;
}

void Row(const char* label, const std::vector<double>& figures, const char* unit) {
  std::printf("%-52s", label);
  for (const double figure : figures) std::printf(" %10.1f %-6s", figure, unit);
  std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: storm_timing sim_dir seconds Tarnwick.exe [Tarnwick.exe...]\n");
    return 2;
  }
  const std::wstring dir = argv[1];
  const int seconds = std::max(10, _wtoi(argv[2]));
  const std::vector<std::wstring> tools(argv + 3, argv + argc);
  std::printf("%-52s", "(each column one build, in the order given)");
  for (std::size_t i = 0; i < tools.size(); ++i)
    std::printf(" %17s", i == 0 ? "measured" : "beside it");
  std::printf("\n");

  std::vector<double> dripping, prompt;
  for (const std::wstring& tool : tools) {
    std::vector<double> drips, prompts;
    for (int run = 0; run < 3; ++run) {
      drips.push_back(TimeClick(tool, dir, true));
      prompts.push_back(TimeClick(tool, dir, false));
    }
    dripping.push_back(Median(drips, -1));
    prompt.push_back(Median(prompts, -1));
  }
  Row("a click during a dripping queue list (median)", dripping, "ms");
  Row("the same click, the list answered (median)", prompt, "ms");

  struct StormCase {
    const char* name;
    std::string setting;
    bool hang;
  };
  const StormCase storms[] = {
      {"streams close once subscribed", "stream=close", false},
      {"upgrades refused, 401", "stream=401", false},
      {"upgrades refused, 403", "stream=403", false},
      {"upgrades refused, 500", "stream=500", false},
      {"streams close, the profile never answered", "stream=close\nprofile-hang=1\nstream-close=1",
       true},
  };
  for (const StormCase& storm : storms) {
    std::vector<double> upgrades, reads, after;
    for (const std::wstring& tool : tools) {
      const Storm measured = RunStorm(tool, dir, storm.setting, seconds, storm.hang);
      upgrades.push_back(measured.upgradesPerMinute);
      reads.push_back(measured.profileReadsPerMinute);
      after.push_back(measured.readsAfterAnswering);
    }
    std::printf("%s:\n", storm.name);
    Row("  stream upgrades per minute", upgrades, "/min");
    Row("  profile reads per minute", reads, "/min");
    if (storm.hang) Row("  profile reads in the 10 s after it answers", after, "");
  }

  std::vector<double> newClient, apiRestart;
  for (const std::wstring& tool : tools) {
    newClient.push_back(SecondsToStream(tool, dir, "stream=401", 5, "stream=on\nrestart"));
    apiRestart.push_back(SecondsToStream(tool, dir, "", 0, "api-restart"));
  }
  Row("a new client's stream after 5 refused upgrades", newClient, "s");
  Row("a stream after the API restarts on a new port", apiRestart, "s");
  ControlSimulator(dir, "reset");
  return 0;
}
