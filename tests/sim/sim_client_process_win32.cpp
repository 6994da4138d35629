// The game client's process for the simulated client: it tells its process ID on its output
// and lives until its input closes, so it never outlives the simulator that started it.
//
// It can also run the client's UI process, LeagueClientUx.exe beside it, as the edition without
// a lockfile does. "--ux=HEX" (the UTF-8 bytes of a command line, in hex, "{pid}" standing for
// its own process ID) starts one at once with exactly that line; an input line "ux HEX" ends
// the one it has, if any, and starts another with that line. "ux-beside HEX" starts another
// while the one it has runs on, as the older, until "ux-old-end" (or the next "ux-beside")
// ends it; "ux-end" ends both, as the client's window closing does. It ends its UI processes when
// it ends itself, unless "--ux-lifeline=PID" was given: then its UI processes live until process
// PID ends, and outlive it, as a crashed client's do. Started as a UI process, a copy lives until
// its lifeline ends: the client, or that other process.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "base/unique_handle_win32.h"

namespace tarnwick {
namespace {

// Given to the UI processes the client starts: the process ID whose end ends them.
constexpr wchar_t kLifeline[] = L"TARNWICK_SIM_UI_LIFELINE";
// A UI command line in hex is a few kilobytes; anything longer is not the simulator's.
constexpr std::size_t kMaxLine = 256 * 1024;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::string FromHex(std::wstring_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const wchar_t pair[3] = {hex[i], hex[i + 1], 0};
    bytes += static_cast<char>(std::wcstoul(pair, nullptr, 16));
  }
  return bytes;
}

// The UI process it runs, and the older one left beside it: started from a hex command line,
// ended on demand or with the client.
class UiProcess {
 public:
  // With `beside`, the one it has runs on as the older instead of ending.
  void Start(std::wstring_view hex, bool beside = false) {
    if (beside) {
      EndOlder();
      older_ = std::move(process_);
    } else {
      End();
    }
    std::string line = FromHex(hex);
    const std::string pid = std::to_string(GetCurrentProcessId());
    for (std::size_t at; (at = line.find("{pid}")) != std::string::npos;) line.replace(at, 5, pid);
    wchar_t self[4096]{};
    const DWORD length = GetModuleFileNameW(nullptr, self, 4096);
    std::wstring exe(self, length);
    exe = exe.substr(0, exe.rfind(L'\\') + 1) + L"LeagueClientUx.exe";
    std::wstring commandLine = Wide(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
      std::fprintf(stderr, "the UI process did not start: error %lu\n", GetLastError());
      return;
    }
    const UniqueHandle thread(info.hThread);
    process_.reset(info.hProcess);
  }

  void End() {
    EndOlder();
    Terminate(process_);
  }
  void EndOlder() { Terminate(older_); }

  // Lets them run on after the client has ended.
  void Leave() {
    process_.reset();
    older_.reset();
  }

 private:
  static void Terminate(UniqueHandle& process) {
    if (!process) return;
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 10000);
    process.reset();
  }

  UniqueHandle process_;
  UniqueHandle older_;
};

// The UI process's whole life: until its lifeline ends.
int RunAsUi(const wchar_t* lifeline) {
  const UniqueHandle process(
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(lifeline, nullptr, 10))));
  if (process) WaitForSingleObject(process.get(), INFINITE);
  return 0;
}

int Run() {
  wchar_t lifeline[32]{};
  if (const DWORD length = GetEnvironmentVariableW(kLifeline, lifeline, 32);
      length > 0 && length < 32)
    return RunAsUi(lifeline);

  int argc = 0;
  const UniqueNullable<wchar_t**, LocalFree> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  const wchar_t* startLine = nullptr;
  std::wstring uiLifeline = std::to_wstring(GetCurrentProcessId());
  bool lingers = false;
  for (int i = 1; argv && i < argc; ++i) {
    const std::wstring_view argument = argv.get()[i];
    if (argument.starts_with(L"--ux=")) startLine = argv.get()[i] + 5;
    if (argument.starts_with(L"--ux-lifeline=")) {
      uiLifeline = argument.substr(14);
      lingers = true;
    }
  }
  SetEnvironmentVariableW(kLifeline, uiLifeline.c_str());
  UiProcess ui;
  if (startLine) ui.Start(startLine);
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);

  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  bool overlong = false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!overlong && line.starts_with("ux ")) ui.Start(Wide(line.substr(3)));
      if (!overlong && line.starts_with("ux-beside ")) ui.Start(Wide(line.substr(10)), true);
      if (!overlong && line == "ux-old-end") ui.EndOlder();
      if (!overlong && line == "ux-end") ui.End();
      overlong = false;
    }
    if (pending.size() > kMaxLine) {
      pending.clear();
      overlong = true;  // the rest of this line is dropped too
    }
  }
  if (lingers) {
    ui.Leave();
  } else {
    ui.End();
  }
  return 0;
}

}  // namespace
}  // namespace tarnwick

int main() {
  return tarnwick::Run();
}
