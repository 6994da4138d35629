/*
 * Reads whole files and environment variables through the wide Windows API, converting names at
 * the boundary and answering failures with an empty Text.
 */
#include <windows.h>

#include "base/long_path_win32.h"
#include "base/unique_handle_win32.h"
#include "text/text.h"
#include "text/wide_win32.h"

namespace tarnwick {

Text ReadFileText(const Text& path) {
  if (path.empty()) return {};
  // The game client keeps its lockfile open while it runs: share everything.
  UniqueHandle file(CreateFileW(LongPathForm(WideFromText(path)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  LARGE_INTEGER size{};
  // The upper bound keeps the size within the DWORD that ReadFile takes; an empty file returns
  // here as well.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF)
    return {};
  std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
    return {};
  content.resize(read);
  return BytesToText(std::string_view(content).substr(0, content.find('\x1A')));
}

Text ReadEnvironmentVariable(std::string_view name) {
  const std::wstring wideName = WideFromText(name);
  if (wideName.empty()) return {};
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  // The first call counts the terminating null, the second does not: for "abc" needed is 4 and
  // written 3. A value that grew between the calls ends up empty.
  value.resize(written < needed ? written : 0);
  return TextFromWide(value);
}

}  // namespace tarnwick
