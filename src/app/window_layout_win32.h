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

// The DPI the window is drawn at: the system's, as the program declares itself DPI aware.
int ScreenDpi();
// The system's message font at that DPI.
UniqueFont CreateWindowFont();
// The table's places for texts measured in `font`.
WindowLayout MeasureWindowLayout(HFONT font, int dpi);
// The controls' windows in table order (null where one could not be created), and the
// tooltip of the labels and edit boxes. The tooltip does not subclass them: it learns of the
// mouse from the messages the window's message loop relays to it (TTM_RELAYEVENT).
struct ControlWindows {
  std::array<HWND, kControls.size()> items{};
  HWND tips = nullptr;
};
// Creates the controls on `window` in table order, with `font`, and one tooltip for every
// label and edit box.
ControlWindows CreateControls(HWND window, HINSTANCE instance, HFONT font,
                              const WindowLayout& layout);
// The whole text of a label or edit box when it does not fit its room; empty when it does.
std::wstring WholeTextTip(HWND control);

}  // namespace tarnwick
