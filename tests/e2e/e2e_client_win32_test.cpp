// Finding and following the game client, end to end: crashes that leave the lockfile, clients
// that write it late, lockfiles far too large, folders named like the executable or in
// scripts code page 936 cannot hold, and an unrelated process under the client's name.
#include "e2e/e2e_support_win32.h"
// After <windows.h>, which the support header brings.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>

namespace tarnwick {
namespace {

// Checks every 10 ms, for timings finer than WaitFor's steps.
template <typename Find>
bool PollFor(Find find, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    if (find()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}

// The longest the window took to answer a message, asked every 50 ms for `milliseconds`.
ULONGLONG SlowestAnswer(const App& app, DWORD milliseconds) {
  ULONGLONG slowest = 0;
  for (const ULONGLONG end = GetTickCount64() + milliseconds; GetTickCount64() < end;) {
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(app.window(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result)) return 5000;
    slowest = std::max(slowest, GetTickCount64() - start);
    Sleep(50);
  }
  return slowest;
}

class ClientEndToEnd : public EndToEnd {
 protected:
  void TearDown() override {
    // Back to the default folder, with no second process, for the tests that follow.
    if (moved_) {
      EXPECT_TRUE(sim_.Control("reset\nrestart"));
    }
  }
  std::string AuthorizationLine() const {
    return "Authorization: Basic " + EncodeBase64("riot:" + sim_.LockfileMember(4));
  }
  bool ProfileFetchedWith(const std::string& authorization) const {
    for (const LoggedRequest& request : sim_.Requests(kProfilePath))
      if (request.CountHeader(authorization) == 1) return true;
    return false;
  }
  bool moved_ = false;
};

TEST_F(ClientEndToEnd, CrashedClientsLockfileIsPassedOverUntilTheNewOneWritesIts) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  const std::string crashed = sim_.LockfileMember(2);
  const std::optional<std::string> leftBehind = sim_.Lockfile();
  sim_.ClearLog();
  ASSERT_TRUE(sim_.Control("lockfile-delay-ms=4000\ncrash"));
  EXPECT_EQ(sim_.Lockfile(), leftBehind) << "the crash took the lockfile with it";
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == L"未知"; }, 5000)) << "the exit was missed";

  ASSERT_TRUE(PollFor([&] { return sim_.LockfileMember(2) != crashed; }, 20000));
  const ULONGLONG written = GetTickCount64();
  const std::string authorization = AuthorizationLine();
  ASSERT_TRUE(PollFor([&] { return ProfileFetchedWith(authorization); }, 15000))
      << "the new client was not followed";
  const ULONGLONG found = GetTickCount64() - written;
  std::printf("restarted client followed %llu ms after writing its lockfile\n", found);
  EXPECT_LT(found, 1000u);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000));
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(ClientEndToEnd, ClientStartedBeforeItsLockfileIsFollowedWithoutAMessage) {
  ASSERT_TRUE(sim_.Control("gone"));
  ASSERT_TRUE(sim_.Control("lockfile-delay-ms=10000\nrestart"));
  ASSERT_FALSE(sim_.Lockfile());
  ASSERT_NO_FATAL_FAILURE(app_.Start());
  EXPECT_TRUE(WaitFor(
      [&] { return lstrcmpiW(app_.Text(kPathBox).c_str(), sim_.ClientPath().c_str()) == 0; },
      15000))
      << Utf8FromWide(app_.Text(kPathBox));
  EXPECT_EQ(app_.Text(kName), L"未知");
  ASSERT_TRUE(PollFor([&] { return sim_.Lockfile().has_value(); }, 20000));
  const ULONGLONG written = GetTickCount64();
  EXPECT_TRUE(app_.NoMessageWithin(0)) << "a message while the client was starting";
  const std::string authorization = AuthorizationLine();
  // Not timed against a bound: this is the tool's first request, whose first TLS handshake
  // takes a few hundred milliseconds under Wine and seconds under qemu on a busy machine.
  ASSERT_TRUE(PollFor([&] { return ProfileFetchedWith(authorization); }, 15000));
  std::printf(
      "client started before its lockfile: first profile request %llu ms after the "
      "lockfile was written\n",
      GetTickCount64() - written);
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000));
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

TEST_F(ClientEndToEnd, HugeLockfileIsRefusedAtOnceAndCostsNothingEachSecond) {
  for (const char* size : {"2000000000", "300000000"}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(sim_.Control(std::string("reset\nlockfile-size=") + size));
    sim_.ClearLog();
    App app;
    const ULONGLONG started = GetTickCount64();
    ASSERT_NO_FATAL_FAILURE(app.Start());
    EXPECT_EQ(app.AnswerMessage().text, kLockfileError);
    const ULONGLONG told = GetTickCount64() - started;
    // Looked at twice a second all along, the file must cost the window nothing.
    const ULONGLONG slowest = SlowestAnswer(app, 3000);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool measured = K32GetProcessMemoryInfo(app.process(), &memory, sizeof memory) != FALSE;
    std::printf(
        "%s bytes: message %llu ms after start, slowest answer %llu ms, peak working "
        "set %lu KB, peak private %lu KB%s\n",
        size, told, slowest, static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024),
        static_cast<unsigned long>(memory.PeakPagefileUsage / 1024),
        measured ? "" : " (not measured)");
    EXPECT_LT(slowest, 250u);
    if (measured) {
      EXPECT_LT(memory.PeakPagefileUsage, 100u * 1024 * 1024);
    }
    EXPECT_TRUE(sim_.Requests().empty()) << "a request went out";
    EXPECT_EQ(app.Text(kName), L"未知");

    // Once the file is a lockfile again, the client is followed without a click.
    ASSERT_TRUE(sim_.Control("lockfile-size=0"));
    EXPECT_TRUE(WaitFor([&] { return app.Text(kName) == kGameNameAndTag; }, 15000));
    EXPECT_TRUE(app.NoMessageWithin(300));
    EXPECT_EQ(app.Close(), 0u);
  }
}

TEST_F(ClientEndToEnd, FoldersNamedLikeTheExecutableOrIn936LessScriptsAreNoTrouble) {
  for (const std::u8string_view folder :
       {u8"英雄联盟/LeagueClient.exe.d", u8"한국어/Björn/LeagueClient"}) {
    SCOPED_TRACE(Utf8(folder));
    moved_ = true;
    ASSERT_TRUE(sim_.Control("reset\nfolder=" + Utf8(folder) + "\nrestart"));
    ASSERT_NE(sim_.ClientPath().find(WideFromUtf8(Utf8(folder.substr(0, folder.find(u8'/'))))),
              std::wstring::npos);
    App app;
    ASSERT_NO_FATAL_FAILURE(app.Start());
    EXPECT_TRUE(WaitFor([&] { return app.Text(kName) == kGameNameAndTag; }, 15000))
        << Utf8FromWide(app.Text(kName));
    EXPECT_EQ(lstrcmpiW(app.Text(kPathBox).c_str(), sim_.ClientPath().c_str()), 0)
        << Utf8FromWide(app.Text(kPathBox));
    EXPECT_TRUE(app.NoMessageWithin(300));
    // A click reads the lockfile beside the path the box shows.
    app.SetText(kStatus, L"-");
    app.Click(kPracticeButton);
    EXPECT_TRUE(WaitFor([&] { return app.Text(kStatus) != L"-"; }, 15000));
    EXPECT_EQ(app.Text(kStatus), L"true");
    EXPECT_TRUE(app.NoMessageWithin(300));
    EXPECT_EQ(app.Close(), 0u);
  }
}

// Windows opens a path of 260 characters or more only in its long form (Wine in either): the
// client's folder here has 300.
TEST_F(ClientEndToEnd, AClientInAFolderOf300CharactersIsFollowed) {
  const std::wstring simDir = WindowsPathFromEnvironment(L"TARNWICK_SIM_DIR");
  std::string folder = "long-path";
  // Parts of "/" and up to 60 letters; never a last part of "/" alone, which would name no
  // folder and leave the path a character short.
  while (simDir.size() + 1 + folder.size() < 300) {
    const std::size_t remaining = 300 - simDir.size() - 1 - folder.size();
    std::size_t part = std::min<std::size_t>(61, remaining);
    if (remaining - part == 1) --part;
    folder += "/" + std::string(part - 1, 'p');
  }
  moved_ = true;
  ASSERT_TRUE(sim_.Control("reset\nfolder=" + folder + "\nrestart"));
  const std::wstring clientPath = sim_.ClientPath();
  ASSERT_EQ(clientPath.size(), 300 + std::wstring_view(L"\\LeagueClient.exe").size())
      << Utf8FromWide(clientPath);
  App app;
  ASSERT_NO_FATAL_FAILURE(app.Start());
  EXPECT_TRUE(WaitFor([&] { return app.Text(kName) == kGameNameAndTag; }, 15000))
      << Utf8FromWide(app.Text(kName));
  EXPECT_EQ(lstrcmpiW(app.Text(kPathBox).c_str(), clientPath.c_str()), 0)
      << Utf8FromWide(app.Text(kPathBox));
  // A click reads the lockfile beside the path the box shows.
  app.SetText(kStatus, L"-");
  app.Click(kPracticeButton);
  EXPECT_TRUE(WaitFor([&] { return app.Text(kStatus) != L"-"; }, 15000));
  EXPECT_EQ(app.Text(kStatus), L"true");
  EXPECT_TRUE(app.NoMessageWithin(300));
  EXPECT_EQ(app.Close(), 0u);
}

TEST_F(ClientEndToEnd, UnrelatedProcessUnderTheClientsNameIsNotFollowed) {
  moved_ = true;
  // The client starts again after the other process, which the system then lists first.
  ASSERT_TRUE(sim_.Control("decoy=1"));
  ASSERT_TRUE(sim_.Control("restart"));
  const std::vector<DWORD> listed = SnapshotIdsNamed(L"LeagueClient.exe");
  ASSERT_EQ(listed.size(), 2u);
  ASSERT_NE(std::to_string(listed[0]), sim_.LockfileMember(2)) << "the client is listed first";
  sim_.ClearLog();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  EXPECT_EQ(lstrcmpiW(app_.Text(kPathBox).c_str(), sim_.ClientPath().c_str()), 0)
      << Utf8FromWide(app_.Text(kPathBox));
  EXPECT_TRUE(app_.NoMessageWithin(300));

  // The client restarts beside it and is followed again.
  sim_.ClearLog();
  ASSERT_TRUE(sim_.Control("restart"));
  const std::string authorization = AuthorizationLine();
  EXPECT_TRUE(WaitFor([&] { return ProfileFetchedWith(authorization); }, 15000));
  EXPECT_TRUE(WaitFor([&] { return app_.Text(kName) == kGameNameAndTag; }, 15000));
  EXPECT_TRUE(app_.NoMessageWithin(300));
  EXPECT_EQ(app_.Close(), 0u);
}

// A folder holding the lockfile of a client long gone: a click refuses it, and the client
// that is followed keeps its profile.
TEST_F(ClientEndToEnd, OldLockfileBesideAChosenPathIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForProfile());
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-old-client";
  MakeFolders(folder);
  ASSERT_TRUE(WriteWholeFile(
      folder + L"\\lockfile",
      "LeagueClient:99999:" + sim_.LockfileMember(3) + ":" + sim_.LockfileMember(4) + ":https"));
  app_.SetText(kPathBox, folder + L"\\LeagueClient.exe");
  sim_.ClearLog();
  app_.SetText(kStatus, L"无");
  for (const int button : {kPracticeButton, kInit}) {
    SCOPED_TRACE(button);
    app_.Click(button);
    EXPECT_EQ(app_.AnswerMessage().text, kLockfileError);
    EXPECT_TRUE(app_.NoMessageWithin(300));
  }
  EXPECT_EQ(app_.Text(kStatus), L"无");
  EXPECT_EQ(app_.Text(kName), kGameNameAndTag);
  EXPECT_TRUE(sim_.Requests().empty()) << "a request went out";
  DeleteFileW((folder + L"\\lockfile").c_str());
  EXPECT_EQ(app_.Close(), 0u);
}

}  // namespace
}  // namespace tarnwick
