#include "app/window_layout_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "base/system_function_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {

namespace {

const wchar_t* WindowClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return L"STATIC";
    case ControlKind::kEdit:
      return L"EDIT";
    case ControlKind::kButton:
      return L"BUTTON";
    case ControlKind::kDropDown:
      return L"COMBOBOX";
  }
  return L"STATIC";
}

DWORD StyleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      // SS_NOTIFY lets the label see the mouse, which its tooltip needs; a text longer than
      // the label ends in an ellipsis rather than a number that reads as another one.
      return SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | SS_ENDELLIPSIS;
    case ControlKind::kEdit:
      return WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    case ControlKind::kButton:
      return WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::kDropDown:
      return WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  }
  return 0;
}

template <typename FunctionPointer>
FunctionPointer User32Function(const char* name) {
  return SystemFunction<FunctionPointer>(GetModuleHandleW(L"user32.dll"), name);
}

// A DC of `window` (the screen when null) with `font` selected, released on leaving.
class FontDc {
 public:
  FontDc(HWND window, HFONT font) : window_(window), dc_(GetDC(window)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  ~FontDc() {
    if (!dc_) return;
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(window_, dc_);
  }
  int TextWidth(const std::wstring& text) const {
    SIZE size{};
    if (!dc_ || !GetTextExtentPoint32W(dc_, text.c_str(), int(text.size()), &size)) return 0;
    return size.cx;
  }
  int LineHeight() const {
    TEXTMETRICW metrics{};
    return dc_ && GetTextMetricsW(dc_, &metrics) ? metrics.tmHeight : 0;
  }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
  // Windows 10 1607 and later.
  static const auto dpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (dpiForWindow)
    if (const UINT dpi = dpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
  // Windows 8.1. Loaded from the system folder only: never a shcore.dll beside the program.
  const UniqueLibrary shcore(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (const auto dpiForMonitor = SystemFunction<DpiForMonitor>(shcore.get(), "GetDpiForMonitor")) {
    constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    UINT x = 0, y = 0;
    if (SUCCEEDED(dpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                                &x, &y)) &&
        y > 0)
      return static_cast<int>(y);
  }
  return ScreenDpi();
}

UniqueFont CreateWindowFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // Windows 10 1607 and later give the metrics for any DPI; before, they are the system's.
  static const auto forDpi =
      User32Function<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
  if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, UINT(dpi)))
    return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, ScreenDpi());
  return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

SIZE WindowSizeFor(const WindowLayout& layout, DWORD style, DWORD exStyle, int dpi) {
  RECT outer{0, 0, layout.clientWidth, layout.clientHeight};
  // Windows 10 1607 and later draw the frame of a per-monitor window at the window's DPI;
  // before, at the system's.
  static const auto forDpi =
      User32Function<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  if (!forDpi || !forDpi(&outer, style, FALSE, exStyle, UINT(dpi)))
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

WindowLayout MeasureWindowLayout(HFONT font, int dpi) {
  const FontDc dc(nullptr, font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  return LayOutWindow([&dc](std::string_view text) { return dc.TextWidth(WideFromText(text)); },
                      dc.LineHeight(), dpi);
}

namespace {

// A drop-down's window is as high as its list when open; closed, it is as high as its
// selection field, whose height the control derives from its font: that field is made as high
// as the layout's line.
constexpr int kDropDownListLines = 8;

int WindowHeightOf(const ControlRow& row, const ControlRect& place) {
  return row.kind == ControlKind::kDropDown ? place.height * (kDropDownListLines + 1)
                                            : place.height;
}

// The closed drop-down's height follows its selection field's, which the system makes from the
// font: set to the line's. Wine's field comes out two pixels higher than asked.
void FitDropDown(HWND control, int height) {
  RECT closed{};
  GetWindowRect(control, &closed);
  const LRESULT field = SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  const LRESULT wanted = field + height - (closed.bottom - closed.top);
  if (field != CB_ERR && wanted > 0)
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
}

}  // namespace

ControlWindows CreateControls(HWND window, HINSTANCE instance, HFONT font,
                              const WindowLayout& layout) {
  ControlWindows controls{};
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls[i];
    const ControlRect& place = layout.controls[i];
    HWND control = CreateWindowExW(
        row.kind == ControlKind::kEdit ? WS_EX_CLIENTEDGE : 0, WindowClassOf(row.kind),
        WideFromText(row.text).c_str(), WS_CHILD | WS_VISIBLE | StyleOf(row.kind), place.x, place.y,
        place.width, WindowHeightOf(row, place), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
    if (!control) continue;
    controls.items[i] = control;
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (row.kind == ControlKind::kDropDown) {
      // A drop-down shows its chosen item, not a text of its own: its start text is its first.
      SendMessageW(control, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(WideFromText(row.text).c_str()));
      SendMessageW(control, CB_SETCURSEL, 0, 0);
      FitDropDown(control, place.height);
    }
  }
  return controls;
}

HWND CreateTips(HWND window, HINSTANCE instance, const ControlWindows& controls) {
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance, nullptr);
  if (!tips) return nullptr;
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    if (!controls.items[i] || kControls[i].kind == ControlKind::kButton) continue;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(controls.items[i]);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return tips;
}

void PlaceControls(const ControlWindows& controls, HFONT font, const WindowLayout& layout) {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    HWND control = controls.items[i];
    if (!control) continue;
    const ControlRect& place = layout.controls[i];
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The order among the children is the tab order, and stays.
    SetWindowPos(control, nullptr, place.x, place.y, place.width,
                 WindowHeightOf(kControls[i], place), SWP_NOZORDER | SWP_NOACTIVATE);
    if (kControls[i].kind == ControlKind::kDropDown) FitDropDown(control, place.height);
  }
}

std::wstring WholeTextTip(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), int(text.size()))));
  RECT room{};
  GetClientRect(control, &room);
  // An edit box shows its text inside its formatting rectangle, within its margins.
  const ControlRow* row = FindRow(GetDlgCtrlID(control));
  if (row && row->kind == ControlKind::kEdit)
    SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  const FontDc dc(control, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  return dc.TextWidth(text) > room.right - room.left ? text : std::wstring();
}

void FitTipToMonitor(HWND tips, HWND control) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(control, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  // The widest tooltip window the work area holds with some room at its sides, less the
  // tooltip's frame and margins: a tooltip right at the screen's edges is placed a pixel
  // beyond them.
  const int room = MulDiv(kWindowMargin, WindowDpi(control), 96);
  RECT text = monitor.rcWork;
  InflateRect(&text, -room, 0);
  SendMessageW(tips, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&text));
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, std::max<LPARAM>(text.right - text.left, 1));
}

}  // namespace tarnwick
