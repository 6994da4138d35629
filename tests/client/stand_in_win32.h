// Starting copies of the stand-in client (LeagueClient.exe of the tests) under the same
// Wine prefix, for the discovery tests and the UI driver.
#pragma once

#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "base/unique_handle_win32.h"

namespace tarnwick {

// A Windows path for a host path given in environment variable `name` (Wine maps / to Z:).
inline std::wstring WindowsPathFromEnvironment(const wchar_t* name) {
  wchar_t value[4096]{};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  std::wstring path(value, length < 4096 ? length : 0);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

inline std::wstring StandInPath() {
  return WindowsPathFromEnvironment(L"TARNWICK_STAND_IN");
}

// Makes every folder of `path`.
// The IDs of the processes the system lists under this file name, in its order.
inline std::vector<DWORD> SnapshotIdsNamed(const wchar_t* name) {
  std::vector<DWORD> ids;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry))
    if (lstrcmpiW(entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
  return ids;
}

inline void MakeFolders(const std::wstring& path) {
  for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos;
       at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

// Writes `content` as the whole file, as a client writes its lockfile.
inline bool WriteFileWhole(const std::wstring& path, const std::string& content) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

// A running copy of the stand-in; ends it when destroyed.
class RunningProcess {
 public:
  RunningProcess() = default;
  RunningProcess(RunningProcess&&) = default;
  RunningProcess& operator=(RunningProcess&&) = default;
  ~RunningProcess() { Stop(); }

  // Starts `exe` with `arguments` (the program's name is put first).
  static RunningProcess Start(const std::wstring& exe, const std::wstring& arguments = {}) {
    RunningProcess running;
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      running.process_.reset(info.hProcess);
      running.processId_ = info.dwProcessId;
    }
    return running;
  }
  // Copies the stand-in to `folder`\`fileName` and starts it, tied to this process.
  static RunningProcess StartStandIn(const std::wstring& folder, const std::wstring& fileName) {
    MakeFolders(folder);
    const std::wstring exe = folder + L"\\" + fileName;
    CopyFileW(StandInPath().c_str(), exe.c_str(), FALSE);
    return Start(exe, std::to_wstring(GetCurrentProcessId()));
  }

  DWORD processId() const { return processId_; }
  HANDLE handle() const { return process_.get(); }
  void Stop() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), 5000);
    process_.reset();
  }

 private:
  UniqueHandle process_;
  DWORD processId_ = 0;
};

}  // namespace tarnwick
