// The WebSocket functions of WinHTTP, which Windows has from 8 on. They are looked up when the
// program runs: imported by name, they would stop Windows 7's loader before any code runs.
// Without them the program has no event stream and works from its requests alone, as with a
// client that offers none.
#pragma once

#include <memory>

#include "web/unique_winhttp_win32.h"
#include "web/websocket.h"

namespace tarnwick {

struct WinHttpWebSocketFunctions {
  HINTERNET(WINAPI* completeUpgrade)(HINTERNET request, DWORD_PTR context) = nullptr;
  DWORD(WINAPI* send)
  (HINTERNET socket, WINHTTP_WEB_SOCKET_BUFFER_TYPE type, PVOID buffer, DWORD length) = nullptr;
  DWORD(WINAPI* receive)
  (HINTERNET socket, PVOID buffer, DWORD length, DWORD* read,
   WINHTTP_WEB_SOCKET_BUFFER_TYPE* type) = nullptr;

  bool complete() const { return completeUpgrade && send && receive; }
};

// The functions as `winhttp` has them; all null unless it has every one.
WinHttpWebSocketFunctions FindWinHttpWebSocketFunctions(HMODULE winhttp);
// Those of the system's winhttp.dll, looked up once.
const WinHttpWebSocketFunctions& SystemWinHttpWebSocketFunctions();

// OpenWebSocket with `functions`: null at once, before any connection is made, when they are
// not complete.
std::unique_ptr<WebSocket> OpenWinHttpWebSocket(const WinHttpWebSocketFunctions& functions,
                                                const WebSocketTarget& target,
                                                WebSocketListener& listener);

}  // namespace tarnwick
