// The floor of a click, a windowed program of the tool's kind: click_floor lockfile
// A window whose button makes the plain request on one kept-alive session, on the window's
// thread, and writes the label the tool writes. It has the tool's control IDs, so the
// benchmark clicks and reads it exactly as it does the tool.
#include "plain_request_win32.h"

namespace {

using namespace tarnwick::bench;
using tarnwick::UniqueWinHttp;

LRESULT CALLBACK ClickFloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static ClientApi api;
  static UniqueWinHttp session;
  switch (message) {
    case WM_CREATE:
      api = ReadLockfile(
          static_cast<const wchar_t*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      session = OpenSession();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kPracticeButton && HIWORD(wParam) == BN_CLICKED) {
        const bool made = PlainWinHttpPost(api, session.get()) >= 0;
        SetWindowTextW(GetDlgItem(window, kStatusLabel), made ? L"true" : L"false");
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (__argc != 2) return 2;
  const std::wstring lockfile = __wargv[1];
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ClickFloorProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"ClickFloor";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"ClickFloor", L"Floor", WS_OVERLAPPEDWINDOW, 50, 250, 372, 143,
                              nullptr, nullptr, instance, const_cast<wchar_t*>(lockfile.c_str()));
  if (!window) return 1;
  CreateWindowW(L"BUTTON", L"5V5", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPracticeButton)), instance, nullptr);
  CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 10, 80, 24, window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusLabel)), instance, nullptr);
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
