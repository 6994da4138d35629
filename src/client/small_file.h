// Reading a small file whole, with a bound: a file over the bound is refused from its size
// alone, or after at most bound + 1 bytes when it grows while being read. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

struct SmallFile {
  enum class Status { kRead, kMissing, kUnreadable, kTooLarge };
  Status status = Status::kUnreadable;
  std::string content;  // only for kRead
};

// Opened for reading only, without denying others reading, writing or deleting it. A path
// that names no ordinary file (a folder, a device, a pipe) is unreadable.
SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes);

// While it lives, a callback runs each time something in a folder changes; destroying it ends
// the watch and returns once a callback already running has finished.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
};

// Calls `onChange` on another thread when a file of folder `utf8Folder` is made, renamed,
// deleted, written or changes size: the system tells, so nothing runs while nothing changes.
// Null when the folder cannot be watched.
std::unique_ptr<FolderWatch> WatchFolder(std::string_view utf8Folder,
                                         std::function<void()> onChange);

}  // namespace tarnwick
