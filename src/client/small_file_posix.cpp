/*
 * Reads a file whole through a POSIX descriptor and reports how that went as a status. The bound
 * is tested twice, first on the size fstat gives, then on the bytes that arrive. WatchFile gives
 * null for every path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/small_file.h"

namespace tarnwick {

SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  if (utf8Path.empty()) return {SmallFile::Status::kMissing, {}};
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(std::string(utf8Path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return {missing ? SmallFile::Status::kMissing : SmallFile::Status::kUnreadable, {}};
  }
  SmallFile result;
  struct stat info {};
  // Asked of the open descriptor, not the path, so check and read concern the same file.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    ::close(fd);
    return {SmallFile::Status::kTooLarge, {}};
  }
  // With maxBytes 4 the buffer takes 5 bytes: a file grown to 9 stops at got 5 and is too large,
  // one of 4 passes.
  std::string content(maxBytes + 1, '\0');
  std::size_t got = 0;
  bool failed = false;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return result;
  if (got > maxBytes) return {SmallFile::Status::kTooLarge, {}};
  content.resize(got);
  return {SmallFile::Status::kRead, std::move(content)};
}

}  // namespace tarnwick

namespace tarnwick {

// The native stand-in has no watch: its callers then look on a timer.
std::unique_ptr<FileWatch> WatchFile(std::string_view, std::function<void()>) {
  return nullptr;
}

}  // namespace tarnwick
