#include "client/process_table_win32.h"

#include <windows.h>

#include <tlhelp32.h>

#include <vector>

#include "base/unique_handle_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kSystemProcessId = 4;

// Calls `visit` with each process's ID and file name until it returns true; gives that ID.
template <typename Visit>
std::uint32_t WalkProcesses(Visit visit) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (visit(entry.th32ProcessID, TextFromWide(entry.szExeFile))) return entry.th32ProcessID;
    entry.dwSize = sizeof entry;
  }
  return 0;
}

}  // namespace

bool ToolhelpProcessTable::ProcessExists(std::string_view exeName, bool caseSensitive) {
  bool found = false;
  WalkProcesses([&](std::uint32_t, const Text& name) {
    found = ExeNameMatches(name, exeName, caseSensitive);
    return found;
  });
  return found;
}

std::uint32_t ToolhelpProcessTable::FindProcessId(std::string_view exeName, bool caseSensitive) {
  return WalkProcesses([&](std::uint32_t processId, const Text& name) {
    // The system idle process has ID 0, which also means "none" here.
    return processId != 0 && ExeNameMatches(name, exeName, caseSensitive);
  });
}

Text ModuleSnapshotImagePath(std::uint32_t processId) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot) return {};
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  if (!Module32FirstW(snapshot.get(), &module)) return {};
  return TextFromWide(module.szExePath);
}

Text QueriedImagePath(std::uint32_t processId) {
  // Granted for elevated processes too, and works across the 32/64-bit boundary that the
  // module snapshot cannot cross.
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) return {};
  return TextFromWide(std::wstring_view(buffer.data(), size));
}

Text ToolhelpProcessTable::GetProcessImagePath(std::uint32_t processId) {
  if (processId == kSystemProcessId) return GetSystemDirectoryPath();
  Text path = ModuleSnapshotImagePath(processId);
  if (path.empty()) path = QueriedImagePath(processId);
  return NormalizeImagePath(path, ReadEnvironmentVariable("SystemRoot"));
}

Text ToolhelpProcessTable::GetSystemDirectoryPath() {
  wchar_t buffer[MAX_PATH + 1]{};
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  return WithTrailingBackslash(
      TextFromWide(std::wstring_view(buffer, length <= MAX_PATH ? length : 0)));
}

}  // namespace tarnwick
