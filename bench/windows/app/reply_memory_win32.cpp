// The tool's peak working set against large replies of the simulated client:
//   reply_memory Tarnwick.exe sim_dir
// For each reply size (the player record and the lobby padded by that many bytes) a new tool
// starts, fetches the profile, and makes a lobby by queue ID, whose reply goes through the
// script engine; the peak working set is read after each.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_tool_win32.h"
#include "text/wide_win32.h"

namespace {

using namespace tarnwick::bench;

constexpr int kLevelLabel = 1008;
constexpr int kQueueButton = 1014;
constexpr int kStatusLabel = 1018;

// The waits here time nothing, so they look at the tool less often than the timing programs do.
constexpr DWORD kPollMs = 20;

bool IsMainWindow(HWND window) {
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  return lstrcmpW(name, L"TarnwickMainWindow") == 0;
}

struct Measured {
  double afterProfileMb = 0;
  double afterLobbyMb = 0;
  std::wstring level;
  std::wstring status;
};

Measured Measure(const std::wstring& exe) {
  Measured measured;
  const Started started = Start(exe);
  if (!started.process) return measured;
  HWND window = nullptr;
  PollUntil([&] { return (window = TopWindow(started.processId, IsMainWindow)) != nullptr; }, 30000,
            kPollMs);
  if (!window) return measured;
  HWND level = GetDlgItem(window, kLevelLabel);
  HWND status = GetDlgItem(window, kStatusLabel);
  // A reply the tool refuses leaves the start text; the wait then ends on its limit.
  PollUntil([&] { return ControlText(level) == L"187"; }, 20000, kPollMs);
  measured.level = ControlText(level);
  measured.afterProfileMb = PeakWorkingSetMb(started.process.get());
  SendMessageTimeoutW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_BLOCK, 5000,
                      nullptr);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(kQueueButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, kQueueButton)));
  PollUntil([&] { return !ControlText(status).empty(); }, 60000, kPollMs);
  measured.status = ControlText(status);
  measured.afterLobbyMb = PeakWorkingSetMb(started.process.get());
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.process.get(), 5000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.get(), 1);
  return measured;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reply_memory Tarnwick.exe sim_dir\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring dir = argv[2];
  std::printf("%-14s %22s %22s  %s\n", "reply", "peak after profile", "peak after lobby",
              "level / lobby label");
  for (const int megabytes : {0, 1, 8}) {
    if (!ControlSimulator(dir, "reset\nreply-pad=" + std::to_string(megabytes << 20))) {
      std::fprintf(stderr, "the simulated client did not answer its control file\n");
      return 1;
    }
    const Measured measured = Measure(exe);
    std::printf("%-14s %19.1f MB %19.1f MB  %s / %s\n",
                megabytes == 0 ? "as the client" : (std::to_string(megabytes) + " MB more").c_str(),
                measured.afterProfileMb, measured.afterLobbyMb,
                tarnwick::TextFromWide(measured.level).c_str(),
                tarnwick::TextFromWide(measured.status).c_str());
  }
  ControlSimulator(dir, "reset");
  return 0;
}
