// The main window's controls as the program creates them, measured with each control's own
// font in this Wine prefix's DPI and code page: every start text and every value the labels
// are sized for fits whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "app/window_layout_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

unsigned long ExpectedFromEnvironment(const wchar_t* name) {
  wchar_t value[16]{};
  if (!GetEnvironmentVariableW(name, value, 16)) return 0;
  return std::wcstoul(value, nullptr, 10);
}

// The size of `text` as `control` draws it: in its own font, on one line.
SIZE DrawnSize(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT rect{};
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

class MainWindowControls : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TarnwickLayoutTest";
    RegisterClassExW(&windowClass);
    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&common);
  }

  void SetUp() override {
    const unsigned long codePage = ExpectedFromEnvironment(L"TARNWICK_EXPECT_ACP");
    const unsigned long dpi = ExpectedFromEnvironment(L"TARNWICK_EXPECT_DPI");
    ASSERT_NE(codePage, 0u) << "TARNWICK_EXPECT_ACP names no code page";
    ASSERT_NE(dpi, 0u) << "TARNWICK_EXPECT_DPI names no DPI";
    ASSERT_EQ(GetACP(), codePage) << "not the ANSI code page asked for";
    dpi_ = ScreenDpi();
    ASSERT_EQ(static_cast<unsigned long>(dpi_), dpi) << "the prefix is not at the DPI asked for";

    font_ = CreateWindowFont(dpi_);
    ASSERT_TRUE(font_);
    layout_ = MeasureWindowLayout(font_.get(), dpi_);
    RECT outer{0, 0, layout_.clientWidth, layout_.clientHeight};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    outerWidth_ = outer.right - outer.left;
    outerHeight_ = outer.bottom - outer.top;
    window_ = CreateWindowExW(0, L"TarnwickLayoutTest", L"Tarnwick", kStyle, 0, 0, outerWidth_,
                              outerHeight_, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    CreateControls(window_, GetModuleHandleW(nullptr), font_.get(), layout_);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }

  static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  int dpi_ = 0;
  UniqueFont font_;
  WindowLayout layout_{};
  int outerWidth_ = 0, outerHeight_ = 0;
  HWND window_ = nullptr;
};

TEST_F(MainWindowControls, EveryControlShowsItsTextsWhole) {
  std::printf("main window at %d DPI, code page %u: %dx%d (client %dx%d)\n", dpi_, GetACP(),
              outerWidth_, outerHeight_, layout_.clientWidth, layout_.clientHeight);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, layout_.clientWidth);
  EXPECT_EQ(client.bottom, layout_.clientHeight);

  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls[i];
    SCOPED_TRACE(row.name);
    HWND control = GetDlgItem(window_, static_cast<int>(row.id));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(SendMessageW(control, WM_GETFONT, 0, 0), 0) << "no font of its own";
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&place), 2);
    const ControlRect& planned = layout_.controls[i];
    EXPECT_EQ(place.left, planned.x);
    EXPECT_EQ(place.top, planned.y);
    EXPECT_EQ(place.right, planned.x + planned.width);
    // A drop-down's height is its field's, which the system makes from the font: as asked,
    // give or take the two pixels Wine adds.
    EXPECT_NEAR(place.bottom, planned.y + planned.height,
                row.kind == ControlKind::kDropDown ? 2 : 0);

    std::vector<std::string_view> texts{row.text};
    for (const SizingText& sizing : kSizingTexts)
      if (sizing.id == row.id) texts.push_back(sizing.text);
    // A button draws its text inside its raised edge and focus rectangle.
    const int frame = row.kind == ControlKind::kButton
                          ? 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFOCUSBORDER))
                          : 0;
    RECT room{};
    GetClientRect(control, &room);
    // An edit box shows its text inside its margins, in its formatting rectangle; a drop-down
    // beside its arrow's button.
    if (row.kind == ControlKind::kEdit)
      SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    if (row.kind == ControlKind::kDropDown) room.right -= GetSystemMetrics(SM_CXVSCROLL);
    for (std::string_view text : texts) {
      const std::wstring wide = WideFromText(text);
      SetWindowTextW(control, wide.c_str());
      const SIZE size = DrawnSize(control, wide);
      EXPECT_LE(size.cx + frame, room.right - room.left) << text << ": " << size.cx << " px";
      EXPECT_LE(size.cy, room.bottom - room.top) << text << ": " << size.cy << " px high";
      EXPECT_EQ(WholeTextTip(control), L"") << text;
    }
  }
}

// Names from the client in scripts code page 936 lacks, the widest the end-to-end tests show:
// whole in the name label, or whole in its tooltip when they are longer than its room.
TEST_F(MainWindowControls, NamesInAnyScriptFitTheNameLabelOrItsTooltip) {
  HWND control = GetDlgItem(window_, static_cast<int>(Control::标签_名));
  RECT room{};
  GetClientRect(control, &room);
  for (const std::wstring name : {L"Björn 한국어 ไทย 😀 𠀀𠀁𠀂", L"𠀀𠀁𠀂𠀃𠀄𠀅", L"ไทยชื่อเล่น"}) {
    SCOPED_TRACE(testing::PrintToString(name));
    SetWindowTextW(control, name.c_str());
    EXPECT_LE(DrawnSize(control, name).cx, room.right - room.left);
    EXPECT_EQ(WholeTextTip(control), L"");
  }
  const std::wstring longName = L"Björn 한국어 ไทย 😀 𠀀𠀁𠀂 Björn 한국어 ไทย 😀 𠀀𠀁𠀂 Björn 한국어";
  SetWindowTextW(control, longName.c_str());
  EXPECT_EQ(WholeTextTip(control), longName);
}

TEST_F(MainWindowControls, ATextLongerThanItsRoomShowsWholeInTheTooltip) {
  struct Case {
    Control id;
    const char* text;
  } const cases[] = {
      {Control::标签_名, "暮光之城的守望者永恒之光的守护者暮光之城的守望者#WWWWW"},
      {Control::标签_当前ID, "\"a JSON string longer than the label's room\""},
      {Control::编辑框_路径,
       "C:\\Program Files\\游戏平台\\应用\\英雄联盟\\英雄联盟\\英雄联盟\\"
       "LeagueClient\\LeagueClient.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HWND control = GetDlgItem(window_, static_cast<int>(c.id));
    const std::wstring wide = WideFromText(c.text);
    SetWindowTextW(control, wide.c_str());
    EXPECT_EQ(WholeTextTip(control), wide);
    SetWindowTextW(control, L"1");
    EXPECT_EQ(WholeTextTip(control), L"");
  }
}

}  // namespace
}  // namespace tarnwick
