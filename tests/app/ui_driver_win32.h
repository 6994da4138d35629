// Drives Tarnwick.exe from outside, as a user would: finds its window and controls by ID,
// reads texts, clicks buttons and answers its message boxes. Shared by the UI driver tests and
// the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/dpi_message_win32.h"
#include "client/stand_in_win32.h"

namespace tarnwick {

inline constexpr wchar_t kMessageCaption[] = L"\u4FE1\u606F\uFF1A";  // 信息：

inline std::wstring WindowText(HWND window) {
  wchar_t buffer[1024]{};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000,
                      &copied);
  return buffer;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  return name;
}

struct WindowSearch {
  DWORD processId;
  const wchar_t* windowClass;
  std::vector<HWND> found;
};

inline BOOL CALLBACK CollectTopWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId && IsWindowVisible(window) &&
      lstrcmpiW(ClassOf(window).c_str(), search.windowClass) == 0)
    search.found.push_back(window);
  return TRUE;
}

inline BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
  return TRUE;
}

// Top-level visible windows of `processId` with class `windowClass`.
inline std::vector<HWND> TopWindows(DWORD processId, const wchar_t* windowClass) {
  WindowSearch search{processId, windowClass, {}};
  EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

template <typename Find>
auto WaitFor(Find find, DWORD milliseconds) -> decltype(find()) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    if (auto found = find()) return found;
    if (GetTickCount64() >= end) return {};
    Sleep(50);
  }
}

struct MessageBoxSeen {
  HWND box = nullptr;
  std::wstring text;
  bool hasIcon = false;
};

class App {
 public:
  void Start() {
    process_ = RunningProcess::Start(WindowsPathFromEnvironment(L"TARNWICK_EXE"));
    ASSERT_NE(process_.processId(), 0u) << "Tarnwick.exe did not start";
    window_ = WaitFor(
        [&]() -> HWND {
          for (HWND w : TopWindows(process_.processId(), L"TarnwickMainWindow")) return w;
          return nullptr;
        },
        30000);
    ASSERT_NE(window_, nullptr) << "no main window";
  }
  HWND window() const { return window_; }
  HANDLE process() const { return process_.handle(); }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  std::wstring Text(int id) const { return WindowText(Control(id)); }
  // Types `text` into an edit box as a whole.
  void SetText(int id, const std::wstring& text) const {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_BLOCK, 5000, &result);
  }
  // Presses and releases Enter in the control, as the keyboard does for the one with focus.
  void PressEnter(int id) const {
    PostMessageW(Control(id), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(Control(id), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
  }
  // Tells the window that it is now on a monitor of `dpi`, with the rectangle Windows
  // suggests, and waits until it has handled that.
  bool ChangeDpi(int dpi, const RECT& suggested) const {
    return SendDpiChanged(window_, process(), dpi, suggested);
  }
  void Click(int id) const {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(id)));
  }
  HWND FindDialog(const wchar_t* caption, bool equal, DWORD milliseconds) const {
    return WaitFor(
        [&]() -> HWND {
          for (HWND w : TopWindows(process_.processId(), L"#32770"))
            if ((WindowText(w) == caption) == equal) return w;
          return nullptr;
        },
        milliseconds);
  }
  // The next message box, answered with OK; an empty result when none comes in time.
  MessageBoxSeen AnswerMessage(DWORD milliseconds = 10000) const {
    MessageBoxSeen seen;
    seen.box = FindDialog(kMessageCaption, true, milliseconds);
    if (!seen.box) return seen;
    // The box is visible once it is laid out; its text static is then filled in.
    const auto textShown = [&] {
      for (HWND child : Children(seen.box))
        if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0 && IsWindowVisible(child) &&
            (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON &&
            !WindowText(child).empty())
          return true;
      return false;
    };
    WaitFor(textShown, 5000);
    for (HWND child : Children(seen.box)) {
      if (lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0 || !IsWindowVisible(child)) continue;
      const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
      if ((style & SS_TYPEMASK) == SS_ICON) {
        seen.hasIcon = seen.hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
      } else if (const std::wstring text = WindowText(child); !text.empty()) {
        seen.text = text;
      }
    }
    PostMessageW(seen.box, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(seen.box); }, 5000);
    return seen;
  }
  bool NoMessageWithin(DWORD milliseconds) const {
    return FindDialog(kMessageCaption, true, milliseconds) == nullptr;
  }
  // Closes the window as the user does; gives the exit code. An idle process takes about 2 s
  // to end under Wine and several times that with 32-bit Wine under qemu.
  DWORD Close() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process_.handle(), 30000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process_.handle(), &code);
    return code;
  }

 private:
  RunningProcess process_;
  HWND window_ = nullptr;
};

}  // namespace tarnwick
