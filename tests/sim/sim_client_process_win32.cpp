// The game client's process for the simulated client: it tells its process ID on its output
// and lives until its input closes, so it never outlives the simulator that started it.
//
// Given "--ux=HEX" (the UTF-8 bytes of a command line, in hex, "{pid}" standing for its own
// process ID), it also starts its UI process, LeagueClientUx.exe beside it, with exactly that
// line, as the edition without a lockfile does, and ends it when it ends itself. Started so,
// a copy named LeagueClientUx.exe lives until the process its --app-pid= names has ended.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::string FromHex(const wchar_t* hex) {
  std::string bytes;
  for (; hex[0] && hex[1]; hex += 2) {
    const wchar_t pair[3] = {hex[0], hex[1], 0};
    bytes += static_cast<char>(std::wcstoul(pair, nullptr, 16));
  }
  return bytes;
}

// Starts the UI process; its handle, or null.
HANDLE StartUi(const wchar_t* hex) {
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
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  HANDLE ui = nullptr;
  for (int i = 1; argv && i < argc; ++i) {
    if (std::wcsncmp(argv[i], L"--app-pid=", 10) == 0) {
      // The UI process: lives as long as its client.
      HANDLE client = OpenProcess(SYNCHRONIZE, FALSE, std::wcstoul(argv[i] + 10, nullptr, 10));
      if (client) WaitForSingleObject(client, INFINITE);
      return 0;
    }
    if (std::wcsncmp(argv[i], L"--ux=", 5) == 0) ui = StartUi(argv[i] + 5);
  }
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  if (ui) TerminateProcess(ui, 0);
  return 0;
}
