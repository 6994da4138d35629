#include "client/process_table.h"

namespace tarnwick {

bool ExeNameMatches(std::string_view entryName, std::string_view exeName, bool caseSensitive) {
  if (caseSensitive) return CompareText(entryName, exeName) == 0;
  return CompareText(ToLowerCase(entryName), ToLowerCase(exeName)) == 0;
}

Text NormalizeImagePath(std::string_view path, std::string_view systemRoot) {
  constexpr std::string_view kSystemRoot = "\\SystemRoot";
  constexpr std::string_view kNtPrefix = "\\??\\";
  if (path.starts_with(kSystemRoot)) return ConcatText(systemRoot, path.substr(kSystemRoot.size()));
  if (path.starts_with(kNtPrefix)) return Text(path.substr(kNtPrefix.size()));
  return Text(path);
}

Text WithTrailingBackslash(std::string_view directory) {
  bool endsWithBackslash = false;
  for (std::size_t i = 0; i < directory.size();) {
    const std::size_t width = CharacterWidth(directory, i);
    endsWithBackslash = width == 1 && directory[i] == '\\';
    i += width;
  }
  return endsWithBackslash ? Text(directory) : ConcatText(directory, "\\");
}

}  // namespace tarnwick
