#include <gtest/gtest.h>
#include <windows.h>

#include "base/unique_handle_win32.h"
#include "client/small_file.h"
#include "client/stand_in_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

TEST(WatchFolder, TellsOfEachChangeToAFileOfTheFolder) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder = std::wstring(temp) + L"tarnwick-watch-\u82F1\u96C4";
  MakeFolders(folder);
  const std::wstring lockfile = folder + L"\\lockfile";
  DeleteFileW(lockfile.c_str());

  UniqueHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::unique_ptr<FolderWatch> watch =
      WatchFolder(Utf8FromWide(folder), [&] { SetEvent(changed.get()); });
  ASSERT_NE(watch, nullptr);
  // Made, rewritten in place with another length, deleted: each is told.
  for (const char* step : {"made", "rewritten", "deleted"}) {
    SCOPED_TRACE(step);
    ResetEvent(changed.get());
    if (std::string(step) == "deleted") {
      ASSERT_TRUE(DeleteFileW(lockfile.c_str()));
    } else {
      ASSERT_TRUE(WriteFileWhole(lockfile, std::string(step) == "made"
                                               ? "LeagueClient:1:2:3:https"
                                               : "LeagueClient:1:22:33:https"));
    }
    EXPECT_EQ(WaitForSingleObject(changed.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  }
  watch.reset();

  EXPECT_EQ(WatchFolder(Utf8FromWide(folder + L"\\missing"), [] {}), nullptr);
}

}  // namespace
}  // namespace tarnwick
