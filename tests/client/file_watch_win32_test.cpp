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
  // Whether a call came while the lockfile was not there before its deletion: a change of
  // another file told as the lockfile's.
  std::atomic<bool> deleting = false, toldWithoutIt = false;
  std::unique_ptr<FileWatch> watch = WatchFile(Utf8FromWide(lockfile), [&] {
    if (!deleting && GetFileAttributesW(lockfile.c_str()) == INVALID_FILE_ATTRIBUTES)
      toldWithoutIt = true;
    SetEvent(changed.get());
  });
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(WriteFileWhole(folder + L"\\other", "x"));
  // Made, rewritten in place with another length, deleted: each is told.
  for (const char* change : {"made", "rewritten", "deleted"}) {
    SCOPED_TRACE(change);
    const std::string step(change);
    ResetEvent(changed.get());
    if (step == "deleted") {
      deleting = true;
      ASSERT_TRUE(DeleteFileW(lockfile.c_str()));
    } else {
      ASSERT_TRUE(WriteFileWhole(
          lockfile, step == "made" ? "LeagueClient:1:2:3:https" : "LeagueClient:1:22:33:https"));
    }
    EXPECT_EQ(WaitForSingleObject(changed.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  }
  EXPECT_FALSE(toldWithoutIt) << "another file's change was told";
  watch.reset();
  DeleteFileW((folder + L"\\other").c_str());

  EXPECT_EQ(WatchFile(Utf8FromWide(folder + L"\\missing\\lockfile"), [] {}), nullptr);
}

}  // namespace
}  // namespace tarnwick
