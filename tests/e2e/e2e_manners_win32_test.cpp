// How the window behaves as a Windows program beyond its buttons: it follows a change of its
// monitor's DPI, and Enter in an edit box presses the button the box belongs to.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/control_table.h"
#include "app/window_layout_win32.h"
#include "e2e/e2e_support_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

RECT PlaceInClient(HWND window, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The width and height `text` takes in `font`, on one line.
SIZE DrawnSize(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect{};
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The room a control gives its text: its client area, less an edit box's margins and a
// button's raised edge and focus rectangle.
SIZE TextRoom(HWND control, ControlKind kind, int dpi) {
  RECT client{};
  GetClientRect(control, &client);
  int width = client.right;
  if (kind == ControlKind::kEdit) {
    const auto margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
    width -= LOWORD(margins) + HIWORD(margins);
  } else if (kind == ControlKind::kButton) {
    width -= 2 * MulDiv(GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFOCUSBORDER), dpi, 96);
  }
  return {width, client.bottom};
}

class Manners : public EndToEnd {
 protected:
  // The window as the layout has it at `dpi`: its client area, every control's place, and
  // every text a control shows now or is sized for, whole in the window's font for `dpi`.
  void ExpectLaidOutFor(int dpi) {
    const UniqueFont font = CreateWindowFont(dpi);
    ASSERT_TRUE(font);
    const WindowLayout layout = MeasureWindowLayout(font.get(), dpi);
    // The program's font handle means nothing in this process, but an edit box tells where
    // its characters stand: the path box measures its text as an edit box of this process
    // with the expected font does.
    const std::wstring path = app_.Text(kPathBox);
    ASSERT_GT(path.size(), 20u);
    HWND probe = CreateWindowExW(0, L"EDIT", path.c_str(), WS_POPUP | ES_AUTOHSCROLL, 0, 0, 4000,
                                 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(probe, nullptr);
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    const auto span = [](HWND edit) {
      const auto x = [&](int index) {
        return static_cast<short>(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, WPARAM(index), 0)));
      };
      return x(20) - x(0);
    };
    EXPECT_EQ(span(app_.Control(kPathBox)), span(probe)) << "not the font for this DPI";
    DestroyWindow(probe);

    RECT client{};
    GetClientRect(app_.window(), &client);
    EXPECT_EQ(client.right, layout.clientWidth);
    EXPECT_EQ(client.bottom, layout.clientHeight);

    std::vector<RECT> places;
    HWND child = GetWindow(app_.window(), GW_CHILD);
    for (std::size_t i = 0; i < kControls.size(); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
      const ControlRow& row = kControls[i];
      SCOPED_TRACE(row.name);
      // The children's order is the tab order: still the table's.
      ASSERT_EQ(GetDlgCtrlID(child), static_cast<int>(row.id));
      const RECT place = PlaceInClient(app_.window(), child);
      const ControlRect& planned = layout.controls[i];
      EXPECT_EQ(place.left, planned.x);
      EXPECT_EQ(place.top, planned.y);
      EXPECT_EQ(place.right - place.left, planned.width);
      // A drop-down's height is its field's, made from the font: give or take Wine's two pixels.
      EXPECT_NEAR(place.bottom - place.top, planned.height,
                  row.kind == ControlKind::kDropDown ? 2 : 0);
      EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right &&
                  place.bottom <= client.bottom)
          << "outside the client area";
      for (const RECT& other : places) {
        RECT common{};
        EXPECT_FALSE(IntersectRect(&common, &place, &other)) << "overlaps an earlier control";
      }
      places.push_back(place);

      // One font for all: the path box's, whose measure is checked below.
      EXPECT_EQ(SendMessageW(child, WM_GETFONT, 0, 0),
                SendMessageW(app_.Control(kPathBox), WM_GETFONT, 0, 0));

      // The client's install path may be longer than the usual one the box is sized for;
      // a tooltip shows it whole.
      std::vector<std::wstring> texts{WideFromText(row.text)};
      if (static_cast<int>(row.id) != kPathBox) texts.push_back(WindowText(child));
      for (const SizingText& sizing : kSizingTexts)
        if (sizing.id == row.id) texts.push_back(WideFromText(sizing.text));
      const SIZE room = TextRoom(child, row.kind, dpi);
      for (const std::wstring& text : texts) {
        const SIZE size = DrawnSize(font.get(), text);
        EXPECT_LE(size.cx, room.cx) << Utf8FromWide(text);
        EXPECT_LE(size.cy, room.cy) << Utf8FromWide(text);
      }
    }
  }
};

TEST_F(Manners, ADpiChangeMakesTheFontsAndTheLayoutAgain) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const int systemDpi = ScreenDpi();
  ASSERT_NO_FATAL_FAILURE(ExpectLaidOutFor(systemDpi));
  for (const int dpi : {144, systemDpi}) {
    SCOPED_TRACE(dpi);
    // As Windows suggests it when the window moves to another monitor: scaled, and placed
    // where the window now is.
    RECT now{};
    GetWindowRect(app_.window(), &now);
    const RECT suggested{now.left + 40, now.top + 20,
                         now.left + 40 + MulDiv(now.right - now.left, dpi, systemDpi),
                         now.top + 20 + MulDiv(now.bottom - now.top, dpi, systemDpi)};
    ASSERT_TRUE(app_.ChangeDpi(dpi, suggested));
    RECT after{};
    GetWindowRect(app_.window(), &after);
    EXPECT_EQ(after.left, suggested.left);
    EXPECT_EQ(after.top, suggested.top);
    ASSERT_NO_FATAL_FAILURE(ExpectLaidOutFor(dpi));
  }
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(Manners, EnterInABoxPressesItsButtonUnlessItIsDisabled) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  struct Case {
    int box;
    const wchar_t* typed;
    std::u8string_view inBody;  // what the lobby request's body holds
  } const cases[] = {
      {kQueueBox, L"450", u8"{\"queueId\":450}"},
      {kLobbyNameBox, L"Enter房间", u8"Enter房间"},
      {kTeamSizeBox, L"3", u8"\"teamSize\":3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.inBody));
    sim_.ClearLog();
    app_.SetText(kStatus, L"-");
    app_.SetText(c.box, c.typed);
    app_.PressEnter(c.box);
    EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) != L"-"; }, 15000)) << "nothing pressed";
    // The practice lobby's older body goes first, refused, while the queue list is not in.
    const std::vector<LoggedRequest> lobbies = sim_.Requests(kLobbyPath);
    ASSERT_FALSE(lobbies.empty());
    ASSERT_LE(lobbies.size(), 2u);
    EXPECT_NE(lobbies.back().body.find(Utf8(c.inBody)), std::string::npos) << lobbies.back().body;
  }

  // The path box has no button of its own; a button whose request is out is not pressed.
  ASSERT_TRUE(sim_.Control("lobby-delay-ms=3000"));
  sim_.ClearLog();
  app_.SetText(kStatus, L"-");
  app_.PressEnter(kPathBox);
  app_.PressEnter(kQueueBox);
  ASSERT_TRUE(WaitFor([&] { return !sim_.Requests(kLobbyPath).empty(); }, 10000));
  app_.PressEnter(kQueueBox);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kStatus) != L"-"; }, 15000));
  EXPECT_EQ(sim_.Requests(kLobbyPath).size(), 1u) << "Enter pressed a disabled button";
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
