#include "app/layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick {
namespace {

// A font of fixed widths: `ascii` pixels for a single byte, `cjk` for a two-byte character.
struct FakeFont {
  const char* name;
  int ascii, cjk, lineHeight, dpi;
  // The byte after a lead is skipped unexamined, and a lead at the very end counts as a single
  // byte. In the 96 DPI font, one two-byte character and one letter measure 12 + 6 = 18.
  int Width(std::string_view text) const {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) {
        width += cjk;
        ++i;
      } else {
        width += ascii;
      }
    }
    return width;
  }
};

// Adding half the divisor rounds to the nearest pixel, halves upward: 6 at 120 DPI is 7.5 and
// gives 768 / 96 = 8.
int Scaled(int pixelsAt96, int dpi) {
  return (pixelsAt96 * dpi + 48) / 96;
}

// Edges that merely touch don't count: a control ending at x = 10 and one starting there are
// apart.
bool Overlap(const ControlRect& a, const ControlRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(ControlTable, IdsFollowTheTableAndEveryLineIsFilledLeftToRight) {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    EXPECT_EQ(static_cast<int>(kControls[i].id), 1001 + static_cast<int>(i));
    EXPECT_EQ(FindRow(1001 + static_cast<int>(i)), &kControls[i]);
  }
  EXPECT_EQ(FindRow(1000), nullptr);
  EXPECT_EQ(FindRow(1001 + static_cast<int>(kControls.size())), nullptr);
  // In table order, each line's columns follow on from the one before without holes.
  for (std::size_t i = 1; i < kControls.size(); ++i) {
    const ControlRow& before = kControls[i - 1];
    const ControlRow& row = kControls[i];
    SCOPED_TRACE(row.name);
    if (row.line == before.line)
      EXPECT_EQ(row.column, before.column + before.span);
    else
      EXPECT_TRUE(row.line == before.line + 1 && row.column == 0);
  }
  for (const SizingText& sizing : kSizingTexts)
    EXPECT_NE(FindRow(static_cast<int>(sizing.id))->kind, ControlKind::kButton);
}

TEST(Layout, EveryTextFitsNothingOverlapsAndTheWindowIsNoLargerThanItsWidestLine) {
  const FakeFont fonts[] = {
      {"96 DPI", 6, 12, 15, 96},
      {"144 DPI", 9, 18, 22, 144},
      {"large font at 96 DPI", 10, 20, 32, 96},
      {"wide Latin, narrow CJK", 11, 11, 16, 120},
  };
  for (const FakeFont& font : fonts) {
    SCOPED_TRACE(font.name);
    const TextWidth width = [&font](std::string_view text) { return font.Width(text); };
    const WindowLayout layout = LayOutWindow(width, font.lineHeight, font.dpi);
    const int margin = Scaled(kWindowMargin, font.dpi);
    const int gap = Scaled(kControlGap, font.dpi);

    std::array<int, kLineCount> lineNeeds{}, lineTops{}, lineRights{};
    lineTops.fill(-1);
    for (std::size_t i = 0; i < kControls.size(); ++i) {
      const ControlRow& row = kControls[i];
      const ControlRect& place = layout.controls[i];
      SCOPED_TRACE(row.name);
      const TextPadding padding = PaddingOf(row.kind);
      const int room = place.width - 2 * Scaled(padding.horizontal, font.dpi);
      EXPECT_GE(room, width(row.text));
      for (const SizingText& sizing : kSizingTexts) {
        if (sizing.id == row.id) {
          EXPECT_GE(room, width(sizing.text)) << sizing.text;
        }
      }
      EXPECT_GE(place.height, font.lineHeight + 2 * Scaled(padding.vertical, font.dpi));
      EXPECT_GE(place.height, Scaled(kMinControlHeight, font.dpi));

      EXPECT_GE(place.x, margin);
      EXPECT_GE(place.y, margin);
      EXPECT_LE(place.x + place.width, layout.clientWidth - margin);
      EXPECT_LE(place.y + place.height, layout.clientHeight - margin);
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_FALSE(Overlap(place, layout.controls[j])) << "overlaps " << kControls[j].name;

      // A line shares one top, reads left to right in table (and tab) order, and ends at
      // the window's right margin.
      auto& top = lineTops[std::size_t(row.line)];
      if (top < 0) top = place.y;
      EXPECT_EQ(place.y, top);
      if (i > 0 && kControls[i - 1].line == row.line) {
        EXPECT_GE(place.x, layout.controls[i - 1].x + layout.controls[i - 1].width + gap);
      }
      lineRights[std::size_t(row.line)] = place.x + place.width;
      lineNeeds[std::size_t(row.line)] +=
          NeededWidth(row, width, font.dpi) + (row.column > 0 ? gap : 0);
    }
    for (int right : lineRights) EXPECT_EQ(right, layout.clientWidth - margin);
    EXPECT_EQ(*std::max_element(lineNeeds.begin(), lineNeeds.end()),
              layout.clientWidth - 2 * margin)
        << "the widest line has room to spare";

    // The last two lines are one form: their columns start at the same places.
    for (std::size_t i = 0; i < kControls.size(); ++i) {
      for (std::size_t j = 0; j < kControls.size(); ++j) {
        if (kControls[i].line == 2 && kControls[j].line == 3 &&
            kControls[i].column == kControls[j].column) {
          EXPECT_EQ(layout.controls[i].x, layout.controls[j].x)
              << kControls[i].name << " / " << kControls[j].name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
