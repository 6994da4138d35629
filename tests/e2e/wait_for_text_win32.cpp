// Waits until a control of the running Tarnwick window shows a text, for scripts that drive the
// window from outside (scripts/run):
//   wait_for_text <control ID> [--not] <text> <milliseconds>
// With --not, until it shows anything else. Exits with 0 once it does; with 1 when the time is
// up, naming what the control showed.
//   wait_for_text --center <control ID>
// prints the screen coordinates of the control's center, "X Y", for a click from outside.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

namespace {

HWND Control(int id) {
  HWND window = FindWindowW(L"TarnwickMainWindow", nullptr);
  return window ? GetDlgItem(window, id) : nullptr;
}

// The control's text; nothing while there is no such window or control.
std::optional<std::wstring> ControlText(int id) {
  HWND control = Control(id);
  wchar_t text[1024]{};
  DWORD_PTR copied = 0;
  if (!control || !SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                                       SMTO_BLOCK, 5000, &copied))
    return std::nullopt;
  return text;
}

std::string Utf8(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr)));
  return narrow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--center") == 0) {
    RECT place{};
    HWND control = Control(_wtoi(argv[2]));
    if (!control || !GetWindowRect(control, &place)) return 1;
    std::printf("%ld %ld\n", (place.left + place.right) / 2, (place.top + place.bottom) / 2);
    return 0;
  }
  const bool other = argc == 5 && std::wcscmp(argv[2], L"--not") == 0;
  if (argc != 4 && !other) {
    std::fputs("usage: wait_for_text <control ID> [--not] <text> <milliseconds>\n", stderr);
    return 2;
  }
  const int id = _wtoi(argv[1]);
  const std::wstring text = argv[argc - 2];
  const ULONGLONG end = GetTickCount64() + std::wcstoul(argv[argc - 1], nullptr, 10);
  for (;;) {
    const std::optional<std::wstring> shown = ControlText(id);
    if (shown && (*shown == text) != other) return 0;
    if (GetTickCount64() >= end) {
      if (shown) {
        std::fprintf(stderr, "wait_for_text: control %d shows \"%s\"\n", id, Utf8(*shown).c_str());
      } else {
        std::fprintf(stderr, "wait_for_text: no Tarnwick window with control %d\n", id);
      }
      return 1;
    }
    Sleep(100);
  }
}
