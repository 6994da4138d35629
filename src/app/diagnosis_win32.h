// The window's system menu item that copies the diagnosis (actions/diagnosis.h): it gathers
// what the system, the clients and the requests say now and puts the text on the clipboard.
#pragma once

#include <windows.h>

#include <cstdint>

#include "client/program.h"

namespace tarnwick {

// The system's own commands start at 0xF000 and use the low four bits: an ID of the window's
// own lies below and keeps them clear.
inline constexpr UINT kCopyDiagnosisCommand = 0x0100;

// Appends a separator and the item to the window's system menu.
void AddDiagnosisMenuItem(HWND window);
// On the window's thread. `followed` is the followed client's process ID, 0 for none. A
// clipboard another program holds is tried again for about half a second without stopping the
// window; when it still cannot be had, or the copy fails, a message box says so.
void CopyDiagnosis(HWND window, Program& program, std::uint32_t followed);

}  // namespace tarnwick
