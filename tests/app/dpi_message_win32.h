// Sends a window WM_DPICHANGED from another process, as Windows does when the window moves to
// a monitor of another DPI. Shared by the UI tests and the screenshot tool.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tarnwick {

// `process` is the window's, opened for VM operations and writing. Waits until the window
// has handled the message; false when it could not be sent.
inline bool SendDpiChanged(HWND window, HANDLE process, int dpi, const RECT& suggested) {
  // Systems differ in whether they copy this message's rectangle into the receiving
  // process, so it lies at the same address in both.
  for (std::uintptr_t at = 0x30000000; at < 0x70000000; at += 0x01000000) {
    void* mine =
        VirtualAlloc(reinterpret_cast<void*>(at), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mine) continue;
    void* theirs = VirtualAllocEx(process, mine, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    bool sent = false;
    if (theirs == mine &&
        WriteProcessMemory(process, theirs, &suggested, sizeof suggested, nullptr)) {
      *static_cast<RECT*>(mine) = suggested;
      DWORD_PTR result = 0;
      sent = SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                 reinterpret_cast<LPARAM>(mine), SMTO_BLOCK, 30000, &result);
    }
    if (theirs) VirtualFreeEx(process, theirs, 0, MEM_RELEASE);
    VirtualFree(mine, 0, MEM_RELEASE);
    if (theirs == mine) return sent;
  }
  return false;
}

}  // namespace tarnwick
