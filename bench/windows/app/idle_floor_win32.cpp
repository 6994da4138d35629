// The floor of the tool's idle while it follows no client: a program that watches for the
// client as the tool then does and does nothing else, its CPU read by scripts/bench beside
// the tool's.
//   idle_floor.exe FOLDER
// - a change notification on FOLDER, where a client ran (file names, sizes and write times,
//   not the subtree), waited for on the system's wait thread, rearmed at each signal, and
//   the stamp of FOLDER\lockfile read then: under Wine the folder is signalled in bursts with
//   nothing changed, and each burst costs this much whoever watches;
// - every 750 ms, the process list's mark: the size the list would take, asked without a
//   buffer.
// It runs until it is ended.
#include <windows.h>
// after windows.h
#include <winternl.h>

#include <cstdio>
#include <string>

#include "base/unique_resource.h"

namespace {

constexpr DWORD kLookMilliseconds = 750;

struct ChangeNotificationTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(Handle h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { FindCloseChangeNotification(h); }
};
using UniqueChangeNotification = tarnwick::UniqueResource<ChangeNotificationTraits>;

struct Watch {
  HANDLE notification = nullptr;
  std::wstring lockfile;
};

void CALLBACK OnSignalled(void* data, BOOLEAN) {
  const auto& watch = *static_cast<Watch*>(data);
  FindNextChangeNotification(watch.notification);
  WIN32_FILE_ATTRIBUTE_DATA stamp{};
  GetFileAttributesExW(watch.lockfile.c_str(), GetFileExInfoStandard, &stamp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: idle_floor FOLDER\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const UniqueChangeNotification notification(FindFirstChangeNotificationW(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE));
  if (!notification) {
    std::fprintf(stderr, "idle_floor: no change notification on the folder (error %lu)\n",
                 GetLastError());
    return 1;
  }
  Watch watch{notification.get(), folder + L"\\lockfile"};
  // Never unregistered: the program runs until it is ended.
  HANDLE wait = nullptr;
  if (!RegisterWaitForSingleObject(&wait, watch.notification, OnSignalled, &watch, INFINITE,
                                   WT_EXECUTEDEFAULT)) {
    std::fprintf(stderr, "idle_floor: the wait was not registered (error %lu)\n", GetLastError());
    return 1;
  }
  for (;;) {
    Sleep(kLookMilliseconds);
    ULONG needed = 0;
    NtQuerySystemInformation(SystemProcessInformation, nullptr, 0, &needed);
  }
}
