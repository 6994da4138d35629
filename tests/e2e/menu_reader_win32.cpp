// Loaded into Tarnwick.exe by the hook that the end-to-end tests set on its window's thread:
// reads the item texts of the popup menu open there. Under Wine another process cannot read
// them: a menu's items live in the memory of the process that made it.
#include <windows.h>

#include <string>

namespace {

constexpr int kMaxItemCharacters = 1024;

// The texts of `menu`'s items, each ended by a NUL.
std::wstring ItemsOf(HMENU menu) {
  std::wstring items;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[kMaxItemCharacters]{};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = kMaxItemCharacters;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) text[0] = L'\0';
    items += text;
    items += L'\0';
  }
  return items;
}

}  // namespace

// A WH_CALLWNDPROC hook: the message registered as "TarnwickTestReadMenu", sent to the popup
// menu's window with a window of the test in wParam, sends that window the items as
// WM_COPYDATA.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    ReadMenuHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT kRead = RegisterWindowMessageW(L"TarnwickTestReadMenu");
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent && sent->message == kRead) {
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(sent->hwnd, MN_GETHMENU, 0, 0));
    const std::wstring items = ItemsOf(menu);
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(items.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(items.data());
    SendMessageW(reinterpret_cast<HWND>(sent->wParam), WM_COPYDATA, 0,
                 reinterpret_cast<LPARAM>(&data));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
