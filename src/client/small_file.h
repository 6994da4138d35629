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

// While it lives, a callback runs each time a file changes; destroying it ends the watch and
// returns once a callback already running has finished.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
};

// Calls `onChange` on another thread when the file `utf8Path` is made, deleted, renamed, or
// written with another size or time. The system tells of changes in its folder, so nothing
// runs while nothing changes there; a change of another file of the folder is not told. Null
// when the folder cannot be watched.
std::unique_ptr<FileWatch> WatchFile(std::string_view utf8Path, std::function<void()> onChange);

}  // namespace tarnwick
