// Places the main window's controls from the widths of the texts they must show whole, so
// that nothing is cut and nothing overlaps, at any DPI and in any font.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "app/control_table.h"

namespace tarnwick {

struct ControlRect {
  int x, y, width, height;
};

struct WindowLayout {
  std::array<ControlRect, kControls.size()> controls;  // in table order, client coordinates
  int clientWidth, clientHeight;
};

// Room a control gives its text, in pixels at 96 DPI: between the text and each side, and
// between the text's line and the control's top and bottom.
struct TextPadding {
  int horizontal, vertical;
};
TextPadding PaddingOf(ControlKind kind);

inline constexpr int kWindowMargin = 8;  // around the controls, at 96 DPI
inline constexpr int kControlGap = 4;    // between neighbours, at 96 DPI
inline constexpr int kMinControlHeight = 24;

// `textWidth` gives the width in pixels of a code page 936 text in the window's font;
// `lineHeight` is that font's line height in pixels, and `dpi` the window's.
using TextWidth = std::function<int(std::string_view text)>;
WindowLayout LayOutWindow(const TextWidth& textWidth, int lineHeight, int dpi);

// The width a control needs: its widest text (start text or sizing text) and its padding.
int NeededWidth(const ControlRow& row, const TextWidth& textWidth, int dpi);

}  // namespace tarnwick
