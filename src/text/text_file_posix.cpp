/*
 * Reads whole files and environment variables through POSIX calls, answering with an empty Text
 * when the file or variable is missing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/text.h"

extern char** environ;

namespace tarnwick {

Text ReadFileText(const Text& path) {
  if (path.empty()) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string content;
  struct stat info {};
  // A directory also opens read-only, so anything but a regular file leaves the content empty.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char chunk[65536];
    // A read error ends the loop just as the end of the file does, keeping the bytes read so far.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) content.append(chunk, n);
  }
  ::close(fd);
  return BytesToText(std::string_view(content).substr(0, content.find('\x1A')));
}

Text ReadEnvironmentVariable(std::string_view name) {
  if (name.empty()) return {};
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view line(*entry);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals != name.size()) continue;
    if (CompareText(ToLowerCase(line.substr(0, equals)), ToLowerCase(name)) == 0)
      return Text(line.substr(equals + 1));
  }
  return {};
}

}  // namespace tarnwick
