#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "base/unique_handle_win32.h"
#include "client/small_file.h"
#include "client/stand_in_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

TEST(WatchFile, TellsOfEachChangeToTheFileAlone) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-watch-\u82F1\u96C4";
  MakeFolders(folder);
  const std::wstring lockfile = folder + L"\\lockfile";
  DeleteFileW(lockfile.c_str());

  UniqueHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> calls = 0;
  std::unique_ptr<FileWatch> watch = WatchFile(Utf8FromWide(lockfile), [&] {
    ++calls;
    SetEvent(changed.get());
  });
  ASSERT_NE(watch, nullptr);
  // Another file of the folder changes first: only the lockfile's own changes are told.
  ASSERT_TRUE(WriteFileWhole(folder + L"\\other", "x"));
  // Made, rewritten in place with another length, deleted: each is told, once.
  int count = 0;
  for (const char* change : {"made", "rewritten", "deleted"}) {
    SCOPED_TRACE(change);
    ResetEvent(changed.get());
    const std::string step(change);
    if (step == "deleted") {
      ASSERT_TRUE(DeleteFileW(lockfile.c_str()));
    } else {
      ASSERT_TRUE(WriteFileWhole(
          lockfile, step == "made" ? "LeagueClient:1:2:3:https" : "LeagueClient:1:22:33:https"));
    }
    EXPECT_EQ(WaitForSingleObject(changed.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(calls, ++count);
  }
  watch.reset();
  DeleteFileW((folder + L"\\other").c_str());

  EXPECT_EQ(WatchFile(Utf8FromWide(folder + L"\\missing\\lockfile"), [] {}), nullptr);
}

}  // namespace
}  // namespace tarnwick
