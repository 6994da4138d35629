// The floor of a click, a windowed program of the tool's kind: click_floor [--worker] lockfile
// A window whose button makes the plain request on one kept-alive session and writes the
// label the tool writes. It has the tool's control IDs, so the benchmark clicks and reads it
// exactly as it does the tool. The request is made on the window's thread, or with --worker
// on a thread of its own that hands the answer back to the window, as the tool does; the
// window then answers the benchmark's reads while the request is out.
// Built as styled_click_floor, its window also has what every window of the tool has: the
// common controls' visual styles by the tool's manifest, and a Chinese text in the system's
// message font. With --worker it is then the least program of the tool's kind, whose working
// set is the floor of the tool's.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "plain_request_win32.h"
#ifdef STYLED_WINDOW
#include <commctrl.h>
#endif

namespace {

using namespace tarnwick::bench;
using tarnwick::ClientCredentials;
using tarnwick::UniqueWinHttp;

constexpr UINT kAnswerMessage = WM_APP + 1;

struct Floor {
  ClientCredentials api;
  UniqueWinHttp session;
  bool worker = false;
  std::mutex mutex;
  std::condition_variable wake;
  int clicks = 0;
  bool stopping = false;
};

Floor floor;

void ShowAnswer(HWND window, bool made) {
  SetWindowTextW(GetDlgItem(window, kStatusLabel), made ? L"true" : L"false");
}

void RunWorker(HWND window) {
  for (;;) {
    {
      std::unique_lock lock(floor.mutex);
      floor.wake.wait(lock, [] { return floor.stopping || floor.clicks > 0; });
      if (floor.stopping) return;
      --floor.clicks;
    }
    const bool made = PlainWinHttpPost(floor.api, floor.session.get()) >= 0;
    PostMessageW(window, kAnswerMessage, made, 0);
  }
}

LRESULT CALLBACK ClickFloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != kPracticeButton || HIWORD(wParam) != BN_CLICKED) return 0;
      if (!floor.worker) {
        ShowAnswer(window, PlainWinHttpPost(floor.api, floor.session.get()) >= 0);
        return 0;
      }
      {
        const std::lock_guard lock(floor.mutex);
        ++floor.clicks;
      }
      floor.wake.notify_one();
      return 0;
    case kAnswerMessage:
      ShowAnswer(window, wParam != 0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  floor.worker = __argc == 3 && std::wstring(__wargv[1]) == L"--worker";
  if (__argc != (floor.worker ? 3 : 2)) return 2;
  floor.api = ReadLockfile(__wargv[__argc - 1]);
  floor.session = OpenSession();
#ifdef STYLED_WINDOW
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&common);
#endif
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ClickFloorProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"ClickFloor";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"ClickFloor", L"Floor", WS_OVERLAPPEDWINDOW, 50, 250, 372, 143,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  CreateWindowW(L"BUTTON", L"5V5", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPracticeButton)), instance, nullptr);
  CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 10, 80, 24, window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusLabel)), instance, nullptr);
#ifdef STYLED_WINDOW
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const tarnwick::UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
  HWND text =
      CreateWindowW(L"STATIC", L"\u7b49\u7ea7\uff1a\u7ecf\u9a8c\uff1a", WS_CHILD | WS_VISIBLE, 190,
                    10, 160, 24, window, nullptr, instance, nullptr);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
#endif
  std::thread worker;
  if (floor.worker) worker = std::thread(RunWorker, window);
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  if (worker.joinable()) {
    {
      const std::lock_guard lock(floor.mutex);
      floor.stopping = true;
    }
    floor.wake.notify_one();
    worker.join();
  }
  return 0;
}
