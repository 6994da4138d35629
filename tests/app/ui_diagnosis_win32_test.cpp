// The diagnosis item of the window's system menu, driven from outside: the report reaches the
// clipboard whole, with the client's path in any script and without its password.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "app/ui_driver_win32.h"
#include "client/stand_in_win32.h"

namespace tarnwick {
namespace {

constexpr WPARAM kCopyDiagnosisCommand = 0x0100;
constexpr char kPassword[] = "DIAGNOSIS-PASSWORD-4d1c";

std::optional<std::wstring> ClipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = std::wstring(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

TEST(UiDiagnosis, TheSystemMenuCopiesTheClientWholeAndNoPassword) {
  ASSERT_FALSE(WindowsPathFromEnvironment(L"TARNWICK_EXE").empty())
      << "TARNWICK_EXE names no program to drive";
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  // Greek and an emoji are not in code page 936.
  const std::wstring folder =
      std::wstring(temp) + L"tarnwick-ui-diagnosis\\英雄联盟 Ελληνικά \U0001F600";
  RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  const std::string processId = std::to_string(client.processId());
  {
    HANDLE file = CreateFileW((folder + L"\\lockfile").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Nothing listens on the port: the profile request is refused.
    const std::string lockfile = "LeagueClient:" + processId + ":9:" + kPassword + ":https";
    DWORD written = 0;
    WriteFile(file, lockfile.data(), static_cast<DWORD>(lockfile.size()), &written, nullptr);
    CloseHandle(file);
  }

  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  // Copied again until the failed profile request shows.
  const std::wstring profileLine = L"玩家资料: 127.0.0.1:9, ";
  const std::optional<std::wstring> report = WaitFor(
      [&]() -> std::optional<std::wstring> {
        EmptyTheClipboard();
        PostMessageW(app.window(), WM_SYSCOMMAND, kCopyDiagnosisCommand, 0);
        const std::optional<std::wstring> copied = WaitFor(ClipboardText, 5000);
        if (copied && copied->find(profileLine) != std::wstring::npos) return copied;
        return std::nullopt;
      },
      30000);
  ASSERT_TRUE(report) << "no report with the profile request; last: "
                      << ClipboardText().value_or(L"(none)").size() << " units";
  const std::wstring id = std::wstring(processId.begin(), processId.end());
  EXPECT_NE(report->find(L"  进程 " + id + L" (正在跟随)\r\n"), std::wstring::npos);
  EXPECT_NE(Upper(*report).find(Upper(L"路径: " + folder + L"\\LeagueClient.exe\r\n")),
            std::wstring::npos);
  EXPECT_NE(report->find(L"端口和密码: 来自 lockfile "), std::wstring::npos);
  EXPECT_NE(report->find(profileLine + L"无法连接, "), std::wstring::npos);
  const std::wstring password(std::begin(kPassword), std::end(kPassword) - 1);
  EXPECT_EQ(report->find(password), std::wstring::npos);
  EXPECT_EQ(app.Close(), 0u);
}

// Another program holds the clipboard open, as a clipboard manager does for a moment after a
// copy. The window goes on answering while the tool waits; a clipboard let go in time gets the
// report, one held on gets a message instead of silence.
TEST(UiDiagnosis, ABusyClipboardIsWaitedForThenTold) {
  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_EQ(app.AnswerMessage().text, L"游戏未运行");
  // Tells whether the window answers within `milliseconds`.
  const auto answers = [&](UINT milliseconds) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(app.window(), WM_NULL, 0, 0, SMTO_BLOCK, milliseconds, &result) != 0;
  };
  // Returns once the window has handled the item: its first try met the held clipboard.
  const auto chooseTheItem = [&] {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(app.window(), WM_SYSCOMMAND, kCopyDiagnosisCommand, 0, SMTO_BLOCK,
                               30000, &result) != 0;
  };

  {
    SCOPED_TRACE("let go at once");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(chooseTheItem());
    CloseClipboard();
    const std::optional<std::wstring> report = WaitFor(ClipboardText, 5000);
    ASSERT_TRUE(report) << "nothing copied once the clipboard was let go";
    EXPECT_NE(report->find(L"Tarnwick "), std::wstring::npos);
    EXPECT_TRUE(app.NoMessageWithin(1000));
  }
  {
    SCOPED_TRACE("held on");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_TRUE(chooseTheItem());
    EXPECT_TRUE(answers(5000)) << "the window stopped for the clipboard";
    const MessageBoxSeen seen = app.AnswerMessage(30000);
    CloseClipboard();
    EXPECT_EQ(
        seen.text,
        L"诊断信息没有复制到剪贴板：剪贴板可能正被其他程序占用。请稍后再点一次“复制诊断信息”。");
    EXPECT_EQ(ClipboardText().value_or(L""), L"") << "the report came after the message";
    // Chosen again, it copies.
    EmptyTheClipboard();
    PostMessageW(app.window(), WM_SYSCOMMAND, kCopyDiagnosisCommand, 0);
    EXPECT_TRUE(WaitFor(ClipboardText, 5000));
  }
  EXPECT_EQ(app.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
