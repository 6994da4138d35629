#include "app/layout.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

int Scale(int pixelsAt96, int dpi) {
  // To the nearest pixel, as MulDiv rounds.
  return (pixelsAt96 * dpi + 48) / 96;
}

}  // namespace

TextPadding PaddingOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return {0, 2};
    case ControlKind::kEdit:
      // The sunken border (2) and the edit's own margin (up to 3) at each side.
      return {5, 4};
    case ControlKind::kButton:
      // The raised border, the focus rectangle and some air at each side.
      return {6, 4};
    case ControlKind::kDropDown:
      // The sunken border and margin at the left, the arrow's button at the right.
      return {12, 4};
  }
  return {0, 0};
}

int NeededWidth(const ControlRow& row, const TextWidth& textWidth, int dpi) {
  int widest = textWidth(row.text);
  for (const SizingText& sizing : kSizingTexts)
    if (sizing.id == row.id) widest = std::max(widest, textWidth(sizing.text));
  return widest + 2 * Scale(PaddingOf(row.kind).horizontal, dpi);
}

WindowLayout LayOutWindow(const TextWidth& textWidth, int lineHeight, int dpi) {
  const int margin = Scale(kWindowMargin, dpi);
  const int gap = Scale(kControlGap, dpi);
  int height = Scale(kMinControlHeight, dpi);
  for (ControlKind kind : {kLabel, kEdit, kButton, kDropDown})
    height = std::max(height, lineHeight + 2 * Scale(PaddingOf(kind).vertical, dpi));

  std::array<int, kControls.size()> needed{};
  for (std::size_t i = 0; i < kControls.size(); ++i)
    needed[i] = NeededWidth(kControls[i], textWidth, dpi);

  // Column widths per grid: the widest single-column control, then widened at the last
  // column a spanning control covers, where it needs more.
  std::array<std::vector<int>, kGrids.size()> columns;
  const auto gridOf = [](int line) {
    for (std::size_t g = 0; g < kGrids.size(); ++g)
      if (line >= kGrids[g].firstLine && line <= kGrids[g].lastLine) return g;
    return kGrids.size() - 1;
  };
  for (const ControlRow& row : kControls) {
    std::vector<int>& widths = columns[gridOf(row.line)];
    if (widths.size() < static_cast<std::size_t>(row.column + row.span))
      widths.resize(static_cast<std::size_t>(row.column + row.span), 0);
  }
  const auto spanned = [&](const std::vector<int>& widths, const ControlRow& row) {
    int sum = gap * (row.span - 1);
    for (int c = row.column; c < row.column + row.span; ++c) sum += widths[std::size_t(c)];
    return sum;
  };
  for (int pass : {1, 2}) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
      const ControlRow& row = kControls[i];
      std::vector<int>& widths = columns[gridOf(row.line)];
      if ((row.span == 1) != (pass == 1)) continue;
      const int lack = needed[i] - spanned(widths, row);
      if (lack > 0) widths[std::size_t(row.column + row.span - 1)] += lack;
    }
  }

  const auto gridWidth = [&](const std::vector<int>& widths) {
    int sum = gap * (static_cast<int>(widths.size()) - 1);
    for (int w : widths) sum += w;
    return sum;
  };
  int contentWidth = 0;
  for (const auto& widths : columns) contentWidth = std::max(contentWidth, gridWidth(widths));
  for (std::size_t g = 0; g < kGrids.size(); ++g)
    columns[g][std::size_t(kGrids[g].stretchColumn)] += contentWidth - gridWidth(columns[g]);

  WindowLayout layout{};
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls[i];
    const std::vector<int>& widths = columns[gridOf(row.line)];
    int x = margin;
    for (int c = 0; c < row.column; ++c) x += widths[std::size_t(c)] + gap;
    layout.controls[i] = {x, margin + row.line * (height + gap), spanned(widths, row), height};
  }
  layout.clientWidth = 2 * margin + contentWidth;
  layout.clientHeight = 2 * margin + kLineCount * height + (kLineCount - 1) * gap;
  return layout;
}

}  // namespace tarnwick
