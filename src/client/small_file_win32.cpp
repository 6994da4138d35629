#include <windows.h>

#include "base/long_path_win32.h"
#include "base/unique_handle_win32.h"
#include "client/small_file.h"
#include "text/wide_win32.h"

namespace tarnwick {

SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  if (utf8Path.empty()) return {SmallFile::Status::kMissing, {}};
  // The game client keeps its lockfile open while it runs: share everything.
  UniqueHandle file(CreateFileW(LongPathForm(WideFromUtf8(utf8Path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? SmallFile::Status::kMissing : SmallFile::Status::kUnreadable, {}};
  }
  // A pipe or a device could keep ReadFile waiting for ever.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {};
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
    return {SmallFile::Status::kTooLarge, {}};
  // One byte more than the bound tells a file that grew after its size was asked.
  std::string content(maxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), content.data() + got, static_cast<DWORD>(content.size() - got), &read,
                  nullptr))
      return {};
    if (read == 0) break;
    got += read;
  }
  if (got > maxBytes) return {SmallFile::Status::kTooLarge, {}};
  content.resize(got);
  return {SmallFile::Status::kRead, std::move(content)};
}

}  // namespace tarnwick

namespace tarnwick {
namespace {

// What tells one state of a file from another: whether it is there, its size and its time.
struct FileStamp {
  bool exists = false;
  ULONGLONG size = 0;
  ULONGLONG written = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return {
      true, (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
      (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

class ChangeNotificationWatch final : public FileWatch {
 public:
  ChangeNotificationWatch(HANDLE notification, std::wstring path, std::function<void()> onChange)
      : notification_(notification),
        path_(std::move(path)),
        stamp_(StampOf(path_)),
        onChange_(std::move(onChange)) {}
  ~ChangeNotificationWatch() override {
    // INVALID_HANDLE_VALUE: wait for a callback that has already begun.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    FindCloseChangeNotification(notification_);
  }
  ChangeNotificationWatch(const ChangeNotificationWatch&) = delete;
  ChangeNotificationWatch& operator=(const ChangeNotificationWatch&) = delete;

  bool Start() {
    // The system's wait thread waits on the handle: no thread of the program's wakes while
    // the folder stays as it is.
    return RegisterWaitForSingleObject(&wait_, notification_, OnSignalled, this, INFINITE,
                                       WT_EXECUTEDEFAULT) != FALSE;
  }

 private:
  static void CALLBACK OnSignalled(void* self, BOOLEAN) {
    auto* watch = static_cast<ChangeNotificationWatch*>(self);
    // Rearmed first, so that a change made while the callback runs is not lost.
    FindNextChangeNotification(watch->notification_);
    // Wine 8 also signals the handle of a folder nothing changed in, in bursts every few
    // seconds: only the file's own stamp tells a change.
    const FileStamp stamp = StampOf(watch->path_);
    if (stamp == watch->stamp_) return;
    watch->stamp_ = stamp;
    watch->onChange_();
  }

  HANDLE notification_;
  const std::wstring path_;
  FileStamp stamp_;  // the wait thread's, one callback at a time
  std::function<void()> onChange_;
  HANDLE wait_ = nullptr;
};

}  // namespace

std::unique_ptr<FileWatch> WatchFile(std::string_view utf8Path, std::function<void()> onChange) {
  const std::wstring path = LongPathForm(WideFromUtf8(utf8Path));
  const std::size_t separator = path.find_last_of(L"\\/");
  if (utf8Path.empty() || separator == std::wstring::npos) return nullptr;
  const HANDLE notification = FindFirstChangeNotificationW(
      path.substr(0, separator).c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (notification == INVALID_HANDLE_VALUE) return nullptr;
  auto watch = std::make_unique<ChangeNotificationWatch>(notification, path, std::move(onChange));
  if (!watch->Start()) return nullptr;
  return watch;
}

}  // namespace tarnwick
