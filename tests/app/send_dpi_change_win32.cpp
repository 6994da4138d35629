// Tells the running Tarnwick window that it moved from a monitor of one DPI to one of another,
// so that it can be seen and photographed under Wine, whose monitors all have one DPI.
//   send_dpi_change <from DPI> <to DPI>
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "app/dpi_message_win32.h"
#include "base/unique_handle_win32.h"

int wmain(int argc, wchar_t** argv) {
  const int from = argc == 3 ? _wtoi(argv[1]) : 0, to = argc == 3 ? _wtoi(argv[2]) : 0;
  if (from <= 0 || to <= 0) {
    std::fputs("usage: send_dpi_change <from DPI> <to DPI>\n", stderr);
    return 2;
  }
  HWND window = FindWindowW(L"TarnwickMainWindow", nullptr);
  DWORD processId = 0;
  if (window) GetWindowThreadProcessId(window, &processId);
  const tarnwick::UniqueHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
  if (!process) {
    std::fputs("send_dpi_change: no Tarnwick window\n", stderr);
    return 1;
  }
  RECT now{};
  GetWindowRect(window, &now);
  const RECT suggested{now.left, now.top, now.left + MulDiv(now.right - now.left, to, from),
                       now.top + MulDiv(now.bottom - now.top, to, from)};
  if (!tarnwick::SendDpiChanged(window, process.get(), to, suggested)) {
    std::fprintf(stderr, "send_dpi_change: the window did not take the message (error %lu)\n",
                 GetLastError());
    return 1;
  }
  return 0;
}
