// What the benchmark programs do around the programs they measure: a clock, starting a
// process and finding its window, reading a control, the peak working set, a median, and the
// simulated client's control file.
#pragma once

#include <windows.h>
// after windows.h
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unique_handle_win32.h"
#include "text/text.h"
#include "text/wide_win32.h"

namespace tarnwick::bench {

// Milliseconds on the performance counter.
inline double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// True as soon as `condition` holds, asked every `intervalMs`; false after `timeoutMs`.
template <typename Condition>
bool PollUntil(Condition condition, double timeoutMs, DWORD intervalMs = 1) {
  const double end = Now() + timeoutMs;
  while (Now() < end) {
    if (condition()) return true;
    Sleep(intervalMs);
  }
  return false;
}

struct Started {
  UniqueHandle process;
  DWORD processId = 0;
};

// `exe` started with `arguments` after its own quoted path; no process when it failed.
inline Started Start(const std::wstring& exe, const std::wstring& arguments = L"") {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return {};
  CloseHandle(info.hThread);
  return {UniqueHandle(info.hProcess), info.dwProcessId};
}

struct Search {
  DWORD processId;
  bool (*accepts)(HWND);
  HWND found;
};

inline BOOL CALLBACK FindTopWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId && IsWindowVisible(window) && search.accepts(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// The first visible top-level window of the process that `accepts`; null when none is yet.
inline HWND TopWindow(DWORD processId, bool (*accepts)(HWND)) {
  Search search{processId, accepts, nullptr};
  EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::wstring ControlText(HWND control) {
  wchar_t buffer[512]{};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000,
                      &copied);
  return buffer;
}

inline double PeakWorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, &memory, sizeof memory);
  return static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The upper median; `whenEmpty` when there is nothing to take it of.
inline double Median(std::vector<double> values, double whenEmpty = 0) {
  if (values.empty()) return whenEmpty;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Writes the simulated client's control file whole, through a rename, so that the simulator
// never reads half of it; returns at once.
inline bool WriteSimulatorControl(const std::wstring& dir, const std::string& content) {
  {
    UniqueHandle file(CreateFileW((dir + L"\\control.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                            &written, nullptr))
      return false;
  }
  return MoveFileExW((dir + L"\\control.tmp").c_str(), (dir + L"\\control").c_str(),
                     MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Has the simulated client apply `lines` and waits for its acknowledgement.
inline bool ControlSimulator(const std::wstring& dir, const std::string& lines) {
  static int sequence = 0;
  const std::string id = std::to_string(++sequence) + "-" + std::to_string(GetTickCount64());
  if (!WriteSimulatorControl(dir, lines + "\nid=" + id + "\n")) return false;
  return PollUntil([&] { return ReadFileText(TextFromWide(dir + L"\\ack")) == id; }, 60000);
}

}  // namespace tarnwick::bench
