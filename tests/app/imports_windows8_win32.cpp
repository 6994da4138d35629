// A program that imports a function of Windows 8 by name, as Tarnwick.exe did before 1.1:
// scripts/check-imports must refuse it. Built, never run.
#include <windows.h>
#include <winhttp.h>

int main() {
  return static_cast<int>(
      WinHttpWebSocketSend(nullptr, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, nullptr, 0));
}
