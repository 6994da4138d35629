// The bridge between the program's code page 936 Texts and the wide Windows API. Every
// _win32 file converts with these at its boundary, never with the system ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace tarnwick {

std::wstring WideFromText(std::string_view text);
Text TextFromWide(std::wstring_view wide);

}  // namespace tarnwick
