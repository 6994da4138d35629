// The floor of an event shown: a window with one label and a thread that receives the
// client's events with WinHTTP's WebSocket API, synchronously, and writes the level of each
// player record into the label. No parser, no coalescing, nothing else.
//   event_floor lockfile
#include <windows.h>

#include <string>
#include <thread>

#include "plain_request_win32.h"

namespace {

using namespace tarnwick;
using namespace tarnwick::bench;

// The same ID as in event_timing_win32.cpp, which finds this program's window and its label by it;
// with differing IDs the timing never sees a level.
constexpr int kLevelLabel = 1008;

// Runs on a thread of its own, since each WinHTTP call here blocks. A failed request, upgrade or
// receive ends it without a message, and the label keeps its last text.
void Follow(const ClientCredentials& api, HWND label) {
  UniqueWinHttp session = OpenSession();
  UniqueWinHttp connection(
      session ? WinHttpConnect(session.get(), L"127.0.0.1",
                               static_cast<INTERNET_PORT>(TextToInteger(api.clientPort)), 0)
              : nullptr);
  UniqueWinHttp request(
      connection ? WinHttpOpenRequest(connection.get(), L"GET", L"/", nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                 : nullptr);
  if (!request) return;
  DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
                SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  // Has to be set before the request is sent, so that WinHTTP adds the WebSocket handshake to it;
  // this option takes no value.
  WinHttpSetOption(request.get(), WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0);
  const std::wstring headers = WideFromText(ConcatText(
      "Authorization: Basic ", EncodeBase64(TextToBytes(ConcatText("riot:", api.clientPassword)))));
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr))
    return;
  UniqueWinHttp socket(WinHttpWebSocketCompleteUpgrade(request.get(), 0));
  if (!socket) return;
  // event_timing sends its first level only once the simulator has logged this subscription.
  std::string subscribe = "[5,\"OnJsonApiEvent_lol-summoner_v1_current-summoner\"]";
  WinHttpWebSocketSend(socket.get(), WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, subscribe.data(),
                       static_cast<DWORD>(subscribe.size()));
  std::string message;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type{};
    if (WinHttpWebSocketReceive(socket.get(), buffer, sizeof buffer, &got, &type) != NO_ERROR ||
        type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE)
      return;
    message.append(buffer, got);
    // A fragment type means more of the same message follows, as when it is larger than the
    // buffer: 20000 bytes take at least two receives. The search waits for the last piece, so a
    // key split between two is still found.
    if (type == WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE ||
        type == WINHTTP_WEB_SOCKET_BINARY_FRAGMENT_BUFFER_TYPE)
      continue;
    const std::size_t at = message.find("\"summonerLevel\":");
    if (at != std::string::npos) {
      // 16 is the length of the key with its quotes and colon. With the key at 10 and 501 after
      // it, begin is 26, the first non-digit is at 29, and three characters are taken.
      const std::size_t begin = at + 16;
      const std::string level =
          message.substr(begin, message.find_first_not_of("0123456789", begin) - begin);
      // Digits are ASCII, so widening them one by one is enough. The call sends the text to the
      // window's thread and returns once that thread's message loop has handled it.
      SetWindowTextW(label, std::wstring(level.begin(), level.end()).c_str());
    }
    message.clear();
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  // The one argument, the lockfile's path, in quotes.
  std::wstring lockfile = commandLine;
  std::erase(lockfile, L'"');
  const ClientCredentials api = ReadLockfile(lockfile);
  HWND window = CreateWindowExW(0, L"STATIC", L"event floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                50, 200, 80, nullptr, nullptr, instance, nullptr);
  HWND label = CreateWindowExW(0, L"STATIC", L"0000", WS_CHILD | WS_VISIBLE, 0, 0, 100, 24, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLevelLabel)), instance,
                               nullptr);
  std::thread(Follow, api, label).detach();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  ExitProcess(0);
}
