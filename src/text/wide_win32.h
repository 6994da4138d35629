// The bridge between the program's code page 936 Texts and the wide Windows API. Every
// _win32 file converts with these at its boundary, never with the system ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace tarnwick {

std::wstring WideFromText(std::string_view text);
Text TextFromWide(std::wstring_view wide);
// What the client sends and the paths of the file system are UTF-8 inside the program and
// cross to Windows whole, in any script; invalid UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace tarnwick
