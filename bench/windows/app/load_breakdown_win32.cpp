// Where the tool's start goes beyond a bare window: the libraries loaded in the tool by the
// time its window shows that a bare window program has not loaded, each with what loading it
// alone costs a fresh process (time and working set), and the tool's working set then.
//   load_breakdown Tarnwick.exe bare_window.exe [runs]
// Run as `load_breakdown --load name.dll`, it loads that one library and prints its cost.
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench_tool_win32.h"

namespace {

using namespace tarnwick::bench;
using tarnwick::UniqueHandle;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

// The file names of the libraries `process` has loaded.
std::set<std::wstring> Modules(HANDLE process) {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  std::set<std::wstring> names;
  if (!EnumProcessModulesEx(process, modules.data(),
                            static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                            LIST_MODULES_ALL))
    return names;
  for (std::size_t i = 0; i < needed / sizeof(HMODULE) && i < modules.size(); ++i) {
    wchar_t name[MAX_PATH]{};
    if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH)) names.insert(Lower(name));
  }
  return names;
}

double WorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, &memory, sizeof memory);
  return static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
}

struct Loaded {
  std::set<std::wstring> modules;
  double workingSetMb = 0;
};

// Starts `exe`, waits for its window and takes what it has loaded then.
Loaded AtFirstWindow(const std::wstring& exe) {
  Started started = Start(exe);
  Loaded loaded;
  if (!started.process) return loaded;
  HWND window = nullptr;
  PollUntil([&] { return (window = TopWindow(started.processId, [](HWND) { return true; })); },
            10000);
  loaded.modules = Modules(started.process.get());
  loaded.workingSetMb = WorkingSetMb(started.process.get());
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.process.get(), 3000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.get(), 1);
  return loaded;
}

// The tool's start beyond loading: OLE on the window's thread, for the browse dialog.
constexpr wchar_t kOleStep[] = L"ole32.dll+OleInitialize";

// In a fresh process: the milliseconds and working set that loading `dll` (or taking the OLE
// step) adds.
int LoadOne(const std::wstring& dll) {
  // What a bare window has loaded and started first, the display driver among it, so that
  // only what the library adds to a windowed program is counted.
  DestroyWindow(
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  const double before = WorkingSetMb(GetCurrentProcess());
  const double begin = Now();
  bool done = false;
  if (dll == kOleStep) {
    const HMODULE ole = LoadLibraryW(L"ole32.dll");
    using OleInitializeFunction = HRESULT(WINAPI*)(void*);
    const auto initialize = ole ? reinterpret_cast<OleInitializeFunction>(
                                      reinterpret_cast<void*>(GetProcAddress(ole, "OleInitialize")))
                                : nullptr;
    done = initialize && SUCCEEDED(initialize(nullptr));
  } else {
    done = LoadLibraryW(dll.c_str()) != nullptr;
  }
  const double took = Now() - begin;
  std::printf("%.3f %.3f\n", done ? took : -1.0, WorkingSetMb(GetCurrentProcess()) - before);
  return 0;
}

struct Cost {
  double milliseconds = -1;
  double workingSetMb = 0;
};

// Runs `self --load dll` and reads what it printed.
Cost MeasureLoad(const std::wstring& self, const std::wstring& dll) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0)) return {};
  UniqueHandle read(readRaw), write(writeRaw);
  SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write.get();
  startup.hStdError = write.get();
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + self + L"\" --load " + dll;
  if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info))
    return {};
  UniqueHandle process(info.hProcess), thread(info.hThread);
  write.reset();
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    output.append(buffer, got);
  WaitForSingleObject(process.get(), 10000);
  Cost cost;
  std::sscanf(output.c_str(), "%lf %lf", &cost.milliseconds, &cost.workingSetMb);
  return cost;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--load") return LoadOne(argv[2]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: load_breakdown Tarnwick.exe bare_window.exe [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(3, _wtoi(argv[3])) : 9;
  wchar_t self[MAX_PATH]{};
  GetModuleFileNameW(nullptr, self, MAX_PATH);

  const Loaded bare = AtFirstWindow(argv[2]);
  const Loaded tool = AtFirstWindow(argv[1]);
  std::printf(
      "at the first window: %zu libraries in the tool, %zu in the bare window; working set "
      "%.1f MB against %.1f MB\n",
      tool.modules.size(), bare.modules.size(), tool.workingSetMb, bare.workingSetMb);
  std::printf("%-28s %12s %14s   (each alone in a fresh process, median of %d)\n",
              "loaded only by the tool", "load ms", "working set MB", runs);
  const auto measure = [&](const std::wstring& name) {
    std::vector<double> times, sizes;
    for (int i = 0; i < runs; ++i) {
      const Cost cost = MeasureLoad(self, name);
      times.push_back(cost.milliseconds);
      sizes.push_back(cost.workingSetMb);
    }
    const Cost median{Median(times), Median(sizes)};
    std::printf("%-28ls %12.1f %14.2f\n", name.c_str(), median.milliseconds, median.workingSetMb);
    return median;
  };
  double totalMs = 0, totalMb = 0;
  for (const std::wstring& name : tool.modules) {
    if (bare.modules.contains(name) || name.ends_with(L".exe")) continue;
    const Cost cost = measure(name);
    totalMs += cost.milliseconds;
    totalMb += cost.workingSetMb;
  }
  std::printf("%-28s %12.1f %14.2f   (an upper bound: libraries share what they load)\n", "sum",
              totalMs, totalMb);
  measure(kOleStep);
  return 0;
}
