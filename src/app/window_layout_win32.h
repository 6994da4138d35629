// The main window's controls on Windows: the font they share, their places measured in it,
// and tooltips that show a text whole where it does not fit.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "app/control_table.h"
#include "app/layout.h"
#include "base/unique_handle_win32.h"

namespace tarnwick {

// The system's DPI: that of the primary monitor when the process started.
int ScreenDpi();
// The DPI of the monitor `window` is on, which a per-monitor aware window is drawn at; the
// system's where Windows cannot tell (before 8.1).
int WindowDpi(HWND window);
// The system's message font made for `dpi`.
UniqueFont CreateWindowFont(int dpi);
// The outer size of a window of these styles whose client area is `layout`'s, at `dpi`.
SIZE WindowSizeFor(const WindowLayout& layout, DWORD style, DWORD exStyle, int dpi);
// The table's places for texts measured in `font`.
WindowLayout MeasureWindowLayout(HFONT font, int dpi);
// The controls' windows in table order (null where one could not be created).
struct ControlWindows {
  std::array<HWND, kControls.size()> items{};
};
// Creates the controls on `window` in table order, with `font`.
ControlWindows CreateControls(HWND window, HINSTANCE instance, HFONT font,
                              const WindowLayout& layout);
// Creates one tooltip for every label and edit box of `controls` (null when it cannot be
// made). The tooltip does not subclass them: it learns of the mouse from the messages the
// window's message loop relays to it (TTM_RELAYEVENT).
HWND CreateTips(HWND window, HINSTANCE instance, const ControlWindows& controls);
// Gives the controls `font` and moves them to `layout`'s places, as after a change of DPI.
void PlaceControls(const ControlWindows& controls, HFONT font, const WindowLayout& layout);
// The whole text of a label or edit box when it does not fit its room; empty when it does.
std::wstring WholeTextTip(HWND control);
// Keeps the tooltip no wider than the work area of the monitor `control` is on: a longer
// text wraps onto more lines.
void FitTipToMonitor(HWND tips, HWND control);

}  // namespace tarnwick
