// Drives Tarnwick.exe from outside, as a user would: finds its window and controls by ID,
// reads texts and places, clicks buttons and answers its message boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/control_table.h"
#include "app/ui_driver_win32.h"
#include "app/window_layout_win32.h"
#include "client/stand_in_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

constexpr wchar_t kNotRunning[] = L"游戏未运行";
constexpr wchar_t kLockfileError[] = L"lockfile文件读取错误";
constexpr wchar_t kWrongFile[] = L"请选择正确的文件";

constexpr int IdOf(Control control) {
  return static_cast<int>(control);
}
constexpr int kPathBox = IdOf(Control::编辑框_路径), kLocateButton = IdOf(Control::按钮_获取路径),
              kChooseButton = IdOf(Control::按钮_手动选择目录),
              kInitButton = IdOf(Control::初始化按钮);
const std::wstring kInitialPath = WideFromText(FindRow(kPathBox)->text);

const wchar_t* WindowClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return L"Static";
    case ControlKind::kEdit:
      return L"Edit";
    case ControlKind::kButton:
      return L"Button";
    case ControlKind::kDropDown:
      return L"ComboBox";
  }
  return L"";
}

void WriteTextFile(const std::wstring& path, const char* content) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
  CloseHandle(file);
}

// The base names of the libraries `process` has loaded, in lower case.
std::vector<std::wstring> LoadedLibraries(HANDLE process) {
  std::vector<HMODULE> modules(1024);
  DWORD bytes = 0;
  if (!EnumProcessModulesEx(process, modules.data(),
                            static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes,
                            LIST_MODULES_ALL))
    return {};
  modules.resize(std::min<std::size_t>(modules.size(), bytes / sizeof(HMODULE)));
  std::vector<std::wstring> names;
  for (HMODULE module : modules) {
    wchar_t name[MAX_PATH]{};
    if (!GetModuleBaseNameW(process, module, name, MAX_PATH)) continue;
    CharLowerW(name);
    names.emplace_back(name);
  }
  return names;
}

class UiDriver : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WindowsPathFromEnvironment(L"TARNWICK_EXE").empty())
        << "TARNWICK_EXE names no program to drive";
    wchar_t codePage[16]{};
    if (GetEnvironmentVariableW(L"TARNWICK_EXPECT_ACP", codePage, 16)) {
      ASSERT_EQ(GetACP(), std::wcstoul(codePage, nullptr, 10))
          << "not the ANSI code page asked for";
    }
  }
};

TEST_F(UiDriver, WithoutClientTellsOnceAndShowsTheTable) {
  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  const MessageBoxSeen first = app.AnswerMessage();
  EXPECT_EQ(first.text, kNotRunning);
  EXPECT_FALSE(first.hasIcon);
  EXPECT_TRUE(app.NoMessageWithin(1500)) << "more than one message at start";
  // What only some clicks or the first request use is loaded when they come, not for the
  // first window. (Wine's X11 driver loads ole32 with any window.)
  const std::vector<std::wstring> loaded = LoadedLibraries(app.process());
  ASSERT_FALSE(loaded.empty());
  for (const wchar_t* late : {L"oleaut32.dll", L"shell32.dll", L"winhttp.dll"})
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), late), 0) << late << " already loaded";

  EXPECT_EQ(WindowText(app.window()), L"Tarnwick");
  // The program measures in the same prefix, so it lays out as this process does.
  const int dpi = ScreenDpi();
  const UniqueFont font = CreateWindowFont(dpi);
  const WindowLayout layout = MeasureWindowLayout(font.get(), dpi);
  RECT client{};
  GetClientRect(app.window(), &client);
  EXPECT_EQ(client.right, layout.clientWidth);
  EXPECT_EQ(client.bottom, layout.clientHeight);
  RECT outer{};
  GetWindowRect(app.window(), &outer);
  std::printf("main window at %d DPI: %ldx%ld\n", dpi, outer.right - outer.left,
              outer.bottom - outer.top);
  const LONG_PTR style = GetWindowLongPtrW(app.window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));

  // The children in creation order, which is the tab order: the table's.
  HWND child = GetWindow(app.window(), GW_CHILD);
  for (std::size_t i = 0; i < kControls.size(); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
    const ControlRow& row = kControls[i];
    SCOPED_TRACE(row.name);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), IdOf(row.id));
    EXPECT_EQ(lstrcmpiW(ClassOf(child).c_str(), WindowClassOf(row.kind)), 0);
    EXPECT_EQ(WindowText(child), WideFromText(row.text));
    EXPECT_EQ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0,
              row.kind != ControlKind::kLabel);
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, app.window(), reinterpret_cast<POINT*>(&rect), 2);
    const ControlRect& planned = layout.controls[i];
    EXPECT_EQ(rect.left, planned.x);
    EXPECT_EQ(rect.top, planned.y);
    EXPECT_EQ(rect.right - rect.left, planned.width);
    // A drop-down's height is its field's, made from the font: give or take Wine's two pixels.
    EXPECT_NEAR(rect.bottom - rect.top, planned.height, row.kind == ControlKind::kDropDown ? 2 : 0);
  }
  EXPECT_EQ(child, nullptr) << "more children than the table has";

  // Still usable: both buttons answer, once each.
  for (int button : {kLocateButton, kInitButton}) {
    app.Click(button);
    EXPECT_EQ(app.AnswerMessage().text, kNotRunning);
    EXPECT_TRUE(app.NoMessageWithin(700));
  }
  EXPECT_EQ(app.Close(), 0u);
}

TEST_F(UiDriver, ATextTooLongForItsControlShowsWholeInATooltipWithinTheScreen) {
  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_EQ(app.AnswerMessage().text, kNotRunning);
  ShowWindow(app.window(), SW_SHOWNORMAL);
  SetForegroundWindow(app.window());
  std::wstring deepPath = L"C:\\";
  while (deepPath.size() < 400) deepPath += L"英雄联盟游戏文件夹\\Program Files\\";
  deepPath += L"LeagueClient.exe";
  struct Case {
    int id;
    std::wstring text;
  } const cases[] = {
      {IdOf(Control::标签_名), L"暮光之城的守望者永恒之光的守护者暮光之城的守望者永恒之光#60123"},
      // Far wider than the screen on one line: it wraps.
      {kPathBox, deepPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    app.SetText(c.id, c.text);
    // Hover over the control as a user would; the tooltip comes up by itself.
    RECT control{};
    GetWindowRect(app.Control(c.id), &control);
    const int y = (control.top + control.bottom) / 2;
    SetCursorPos(control.left + 5, y);
    SetCursorPos(control.left + 10, y);
    HWND tip = WaitFor(
        [&]() -> HWND {
          for (HWND w : TopWindows(GetProcessId(app.process()), TOOLTIPS_CLASSW))
            if (WindowText(w) == c.text) return w;
          return nullptr;
        },
        10000);
    ASSERT_NE(tip, nullptr) << "no tooltip with the whole text";
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(tip, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT shown{};
    GetWindowRect(tip, &shown);
    EXPECT_LE(shown.right - shown.left, monitor.rcWork.right - monitor.rcWork.left);
    EXPECT_GE(shown.left, monitor.rcWork.left);
    EXPECT_LE(shown.right, monitor.rcWork.right);
    // Away, so that the next control's tooltip is a new one.
    SetCursorPos(0, 0);
    WaitFor([&] { return !IsWindowVisible(tip); }, 5000);
  }
  EXPECT_EQ(app.Close(), 0u);
}

TEST_F(UiDriver, WithClientShowsItsPathAndReadsTheLockfile) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-ui\\英雄联盟\\\u4E57LeagueClient";
  RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  const std::string processId = std::to_string(client.processId());
  ASSERT_NO_FATAL_FAILURE(WriteTextFile(folder + L"\\lockfile",
                                        ("LeagueClient:" + processId + ":54321:pw:https").c_str()));

  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_TRUE(app.NoMessageWithin(2000));
  EXPECT_EQ(lstrcmpiW(app.Text(kPathBox).c_str(), (folder + L"\\LeagueClient.exe").c_str()), 0)
      << "path box: " << app.Text(kPathBox).size() << " units";

  app.Click(kInitButton);
  EXPECT_TRUE(app.NoMessageWithin(1000));
  app.Click(kLocateButton);
  EXPECT_TRUE(app.NoMessageWithin(1000));

  ASSERT_NO_FATAL_FAILURE(
      WriteTextFile(folder + L"\\lockfile", ("LeagueClient:" + processId + ":54321:pw").c_str()));
  app.Click(kInitButton);
  const MessageBoxSeen seen = app.AnswerMessage();
  EXPECT_EQ(seen.text, kLockfileError);
  EXPECT_FALSE(seen.hasIcon);
  EXPECT_EQ(app.Close(), 0u);
}

// A lobby request to a client whose port no one listens on: 创建状态 says false, and its
// tooltip says why.
TEST_F(UiDriver, TheLobbyStatusTooltipSaysWhatHappenedToTheRequest) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-ui-lobby\\LeagueClient";
  RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  const std::string processId = std::to_string(client.processId());
  ASSERT_NO_FATAL_FAILURE(WriteTextFile(folder + L"\\lockfile",
                                        ("LeagueClient:" + processId + ":54322:pw:https").c_str()));

  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_TRUE(app.NoMessageWithin(1000));
  ShowWindow(app.window(), SW_SHOWNORMAL);
  SetForegroundWindow(app.window());
  const int status = IdOf(Control::标签_当前ID);
  app.SetText(status, L"无");
  app.Click(IdOf(Control::按钮_5V5));
  EXPECT_TRUE(WaitFor([&] { return app.Text(status) == L"false"; }, 20000));

  RECT control{};
  GetWindowRect(app.Control(status), &control);
  const int y = (control.top + control.bottom) / 2;
  SetCursorPos(control.left + 3, y);
  SetCursorPos(control.left + 6, y);
  const std::wstring expected = L"没有得到客户端的回答：连接被拒绝或中断，游戏客户端可能已经关闭。";
  HWND tip = WaitFor(
      [&]() -> HWND {
        for (HWND w : TopWindows(GetProcessId(app.process()), TOOLTIPS_CLASSW))
          if (WindowText(w) == expected) return w;
        return nullptr;
      },
      10000);
  EXPECT_NE(tip, nullptr) << "no tooltip with the request's outcome";
  SetCursorPos(0, 0);
  EXPECT_EQ(app.Close(), 0u);
}

TEST_F(UiDriver, BrowseDialogPutsTheChosenExecutableIntoThePathBox) {
  ASSERT_NE(GetFileAttributesW(L"E:\\英雄联盟\\LeagueClient\\LeagueClient.exe"),
            INVALID_FILE_ATTRIBUTES)
      << "drive E: is not mapped to the test folder (tests/app/run-with-display does that)";
  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_EQ(app.AnswerMessage().text, kNotRunning);

  // Cancelling: the stop icon, and the box keeps its text.
  app.Click(kChooseButton);
  HWND dialog = app.FindDialog(kMessageCaption, false, 10000);
  ASSERT_NE(dialog, nullptr) << "no browse dialog";
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  const MessageBoxSeen cancelled = app.AnswerMessage();
  EXPECT_EQ(cancelled.text, kWrongFile);
  EXPECT_TRUE(cancelled.hasIcon);
  EXPECT_EQ(app.Text(kPathBox), kInitialPath);

  // Choosing: the dialog opens at E:\英雄联盟\LeagueClient; its one child is the executable.
  app.Click(kChooseButton);
  dialog = app.FindDialog(kMessageCaption, false, 10000);
  ASSERT_NE(dialog, nullptr) << "no browse dialog";
  HWND tree =
      WaitFor([&] { return FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr); }, 20000);
  ASSERT_NE(tree, nullptr);
  // The dialog selects the initial folder some time after it shows; until then the caret
  // is on the tree's root. (Item texts cannot be read from another process.)
  const auto initialFolder = [&]() -> HTREEITEM {
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    const auto root =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    return item != root ? item : nullptr;
  };
  HTREEITEM folder = WaitFor(initialFolder, 20000);
  ASSERT_NE(folder, nullptr) << "the initial folder is not selected";
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(folder));
  HTREEITEM file = WaitFor(
      [&] {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(folder)));
      },
      5000);
  ASSERT_NE(file, nullptr) << "the initial folder shows no file";
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(file));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  const std::wstring chosen = L"E:\\英雄联盟\\LeagueClient\\LeagueClient.exe";
  // The box changes once the tool has handled the dialog's answer, which takes seconds when
  // the program runs emulated.
  WaitFor([&] { return app.Text(kPathBox) == chosen; }, 30000);
  EXPECT_TRUE(app.NoMessageWithin(1500));
  EXPECT_EQ(app.Text(kPathBox), chosen);
  EXPECT_EQ(app.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
