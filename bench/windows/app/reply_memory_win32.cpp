// The tool's peak working set against large replies of the simulated client:
//   reply_memory Tarnwick.exe sim_dir
// For each reply size (the player record and the lobby padded by that many bytes) a new tool
// starts, fetches the profile, and makes a lobby by queue ID, whose reply goes through the
// script engine; the peak working set is read after each.
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <cstdio>
#include <string>

#include "base/unique_handle_win32.h"
#include "text/text.h"
#include "text/wide_win32.h"

namespace {

using tarnwick::UniqueHandle;

constexpr int kLevelLabel = 1008;
constexpr int kQueueButton = 1014;
constexpr int kStatusLabel = 1018;

template <typename Condition>
bool PollUntil(Condition condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < end) {
    if (condition()) return true;
    Sleep(20);
  }
  return false;
}

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  if (owner == search.processId && IsWindowVisible(window) &&
      lstrcmpW(name, L"TarnwickMainWindow") == 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring ControlText(HWND control) {
  wchar_t buffer[512]{};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000,
                      &copied);
  return buffer;
}

double PeakWorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, &memory, sizeof memory);
  return static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

bool ControlSimulator(const std::wstring& dir, const std::string& lines) {
  static int sequence = 0;
  const std::string id = std::to_string(++sequence) + "-" + std::to_string(GetTickCount64());
  const std::string content = lines + "\nid=" + id + "\n";
  {
    UniqueHandle file(CreateFileW((dir + L"\\control.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                            &written, nullptr))
      return false;
  }
  if (!MoveFileExW((dir + L"\\control.tmp").c_str(), (dir + L"\\control").c_str(),
                   MOVEFILE_REPLACE_EXISTING))
    return false;
  return PollUntil(
      [&] { return tarnwick::ReadFileText(tarnwick::TextFromWide(dir + L"\\ack")) == id; }, 60000);
}

struct Measured {
  double afterProfileMb = 0;
  double afterLobbyMb = 0;
  std::wstring level;
  std::wstring status;
};

Measured Measure(const std::wstring& exe) {
  Measured measured;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return measured;
  CloseHandle(info.hThread);
  const UniqueHandle process(info.hProcess);
  Search search{info.dwProcessId, nullptr};
  PollUntil(
      [&] {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      30000);
  HWND window = search.found;
  if (!window) return measured;
  HWND level = GetDlgItem(window, kLevelLabel);
  HWND status = GetDlgItem(window, kStatusLabel);
  // A reply the tool refuses leaves the start text; the wait then ends on its limit.
  PollUntil([&] { return ControlText(level) == L"187"; }, 20000);
  measured.level = ControlText(level);
  measured.afterProfileMb = PeakWorkingSetMb(process.get());
  SendMessageTimeoutW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_BLOCK, 5000,
                      nullptr);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(kQueueButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, kQueueButton)));
  PollUntil([&] { return !ControlText(status).empty(); }, 60000);
  measured.status = ControlText(status);
  measured.afterLobbyMb = PeakWorkingSetMb(process.get());
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 5000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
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
