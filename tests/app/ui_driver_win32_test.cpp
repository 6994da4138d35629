// Drives Tarnwick.exe from outside, as a user would: finds its window and controls by ID,
// reads texts and places, clicks buttons and answers its message boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ui_driver_win32.h"
#include "client/stand_in_win32.h"

namespace tarnwick {
namespace {

constexpr wchar_t kNotRunning[] = L"游戏未运行";
constexpr wchar_t kLockfileError[] = L"lockfile文件读取错误";
constexpr wchar_t kWrongFile[] = L"请选择正确的文件";
constexpr wchar_t kInitialPath[] =
    L"D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClient.exe";

struct ExpectedControl {
  int id;
  const wchar_t* windowClass;
  const wchar_t* text;
  int x, y, width, height;
};

const ExpectedControl kTable[] = {
    {1001, L"Static", L"游戏路径：", 0, 8, 56, 24},
    {1002, L"Edit", kInitialPath, 56, 8, 200, 24},
    {1003, L"Button", L"获取", 256, 8, 40, 24},
    {1004, L"Button", L"手动选择", 296, 8, 64, 24},
    {1005, L"Static", L"名字：", 0, 32, 40, 24},
    {1006, L"Static", L"未知", 40, 32, 80, 24},
    {1007, L"Static", L"等级：", 124, 32, 32, 24},
    {1008, L"Static", L"0000", 155, 32, 40, 24},
    {1009, L"Static", L"经验：", 200, 32, 32, 24},
    {1010, L"Static", L"00/00", 240, 32, 40, 24},
    {1011, L"Button", L"初始化", 288, 32, 72, 24},
    {1012, L"Static", L"queueID：", 0, 56, 48, 24},
    {1013, L"Edit", L"430", 48, 56, 48, 24},
    {1014, L"Button", L"根据ID创建", 99, 55, 72, 24},
    {1015, L"Static", L"房间名：", 176, 56, 48, 24},
    {1016, L"Edit", L"5v5训练营", 224, 56, 136, 24},
    {1017, L"Static", L"创建状态：", 8, 80, 48, 24},
    {1018, L"Static", L"无", 56, 80, 48, 24},
    {1019, L"Button", L"ID参照表", 99, 81, 72, 24},
    {1020, L"Static", L"几v几：", 176, 80, 48, 24},
    {1021, L"Edit", L"5", 224, 80, 40, 24},
    {1022, L"Button", L"创建多人训练营", 264, 80, 96, 24},
};
constexpr int kPathBox = 1002, kLocateButton = 1003, kChooseButton = 1004, kInitButton = 1011;

void WriteTextFile(const std::wstring& path, const char* content) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
  CloseHandle(file);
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

  EXPECT_EQ(WindowText(app.window()), L"Tarnwick");
  RECT outer{};
  GetWindowRect(app.window(), &outer);
  EXPECT_EQ(outer.right - outer.left, 372);
  EXPECT_EQ(outer.bottom - outer.top, 143);
  const LONG_PTR style = GetWindowLongPtrW(app.window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  for (const ExpectedControl& expected : kTable) {
    SCOPED_TRACE(expected.id);
    HWND control = app.Control(expected.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(lstrcmpiW(ClassOf(control).c_str(), expected.windowClass), 0);
    EXPECT_EQ(WindowText(control), expected.text);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, app.window(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, expected.x);
    EXPECT_EQ(rect.top, expected.y);
    EXPECT_EQ(rect.right - rect.left, expected.width);
    EXPECT_EQ(rect.bottom - rect.top, expected.height);
  }

  // Still usable: both buttons answer, once each.
  for (int button : {kLocateButton, kInitButton}) {
    app.Click(button);
    EXPECT_EQ(app.AnswerMessage().text, kNotRunning);
    EXPECT_TRUE(app.NoMessageWithin(700));
  }
  EXPECT_EQ(app.Close(), 0u);
}

TEST_F(UiDriver, WithClientShowsItsPathAndReadsTheLockfile) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-ui\\英雄联盟\\\u4E57LeagueClient";
  RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  ASSERT_NO_FATAL_FAILURE(WriteTextFile(folder + L"\\lockfile", "LeagueClient:77:54321:pw:https"));

  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_TRUE(app.NoMessageWithin(2000));
  EXPECT_EQ(lstrcmpiW(app.Text(kPathBox).c_str(), (folder + L"\\LeagueClient.exe").c_str()), 0)
      << "path box: " << app.Text(kPathBox).size() << " units";

  app.Click(kInitButton);
  EXPECT_TRUE(app.NoMessageWithin(1000));
  app.Click(kLocateButton);
  EXPECT_TRUE(app.NoMessageWithin(1000));

  ASSERT_NO_FATAL_FAILURE(WriteTextFile(folder + L"\\lockfile", "LeagueClient:77:54321:pw"));
  app.Click(kInitButton);
  const MessageBoxSeen seen = app.AnswerMessage();
  EXPECT_EQ(seen.text, kLockfileError);
  EXPECT_FALSE(seen.hasIcon);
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
      WaitFor([&] { return FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr); }, 5000);
  ASSERT_NE(tree, nullptr);
  const auto caret = [&] {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  };
  HTREEITEM folder = WaitFor(caret, 5000);
  ASSERT_NE(folder, nullptr) << "nothing selected";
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
  EXPECT_TRUE(app.NoMessageWithin(1500));
  EXPECT_EQ(app.Text(kPathBox), L"E:\\英雄联盟\\LeagueClient\\LeagueClient.exe");
  EXPECT_EQ(app.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
