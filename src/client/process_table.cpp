/*
 * Plain text work on executable names, paths and process IDs, with no system calls and no state
 * kept between calls. FolderOf cuts off what FileNameOf finds, and the views both return point
 * into the caller's text, which must outlive them.
 */
#include "client/process_table.h"

namespace tarnwick {

bool ExeNameMatches(std::string_view entryName, std::string_view exeName, bool caseSensitive) {
  if (caseSensitive) return CompareText(entryName, exeName) == 0;
  return CompareText(ToLowerCase(entryName), ToLowerCase(exeName)) == 0;
}

std::string NormalizeImagePath(std::string_view path, std::string_view systemRoot) {
  constexpr std::string_view kSystemRoot = "\\SystemRoot";
  constexpr std::string_view kNtPrefix = "\\??\\";
  // "\SystemRoot\a.exe" with the root "C:\Windows" gives "C:\Windows\a.exe": the remainder brings
  // its own backslash.
  if (path.starts_with(kSystemRoot))
    return std::string(systemRoot) + std::string(path.substr(kSystemRoot.size()));
  if (path.starts_with(kNtPrefix)) return std::string(path.substr(kNtPrefix.size()));
  return std::string(path);
}

// In UTF-8 a byte 0x5C is always the backslash itself, never part of a character.
std::string WithTrailingBackslash(std::string_view directory) {
  std::string result(directory);
  if (!directory.ends_with('\\')) result += '\\';
  return result;
}

std::uint32_t ParseProcessId(std::string_view text) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; "4294967296" passes
  // here and gives 0 at the end.
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(value) : 0;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

std::string_view FolderOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  // "C:\Games\a.exe" gives "C:\Games", "C:\a.exe" gives "C:", and a bare name gives an empty view.
  return WithoutTrailingSeparators(path.substr(0, path.size() - name.size()));
}

bool SamePath(std::string_view a, std::string_view b) {
  a = WithoutTrailingSeparators(a);
  b = WithoutTrailingSeparators(b);
  // Bytes are compared one to one, so a doubled separator inside a path is not collapsed.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  // Two paths of separators alone are trimmed to nothing and do not match.
  return !a.empty();
}

}  // namespace tarnwick
