// Paths of any length: Windows refuses a path of MAX_PATH (260) characters or more unless it
// is written in its long form, \\?\C:\... or \\?\UNC\server\share\..., which every Windows
// version the program runs on takes, up to 32,767 characters.
#pragma once

#include <string>

namespace tarnwick {

// `path` made absolute and normalised (GetFullPathNameW: "/" turned to "\", "." and ".."
// resolved, trailing dots and spaces of the last name dropped, as Windows does for a path
// in its usual form), then in its long form. A path already in a \\?\ or \\.\ form, a device
// name, and a path the system cannot make absolute come back as they are.
std::wstring LongPathForm(const std::wstring& path);

}  // namespace tarnwick
