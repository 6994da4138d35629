// A client in a folder whose path has 300 characters: the lockfile beside it read. Windows opens
// such a path only in its long form (Wine in either), which ReadSmallFile gives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/long_path_win32.h"
#include "base/unique_handle_win32.h"
#include "client/lockfile.h"
#include "client/small_file.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

// The folders of a path of exactly `length` characters under the temporary folder, made.
std::wstring LongFolder(std::size_t length) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder = std::wstring(temp) + L"tarnwick-\u82f1\u96c4-long";
  CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
  while (folder.size() < length) {
    const std::size_t part = std::min<std::size_t>(50, length - folder.size() - 1);
    folder += L"\\" + std::wstring(part, L'f');
    CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
  }
  return folder;
}

bool WriteLongPathFile(const std::wstring& path, const std::string& content) {
  UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

TEST(LongPath, TheLockfileBesideAClientInAFolderOf300CharactersIsRead) {
  const std::wstring folder = LongFolder(300);
  ASSERT_EQ(folder.size(), 300u);
  const std::string lockfile = "LeagueClient:4242:50300:pw:https";
  ASSERT_TRUE(WriteLongPathFile(folder + L"\\lockfile", lockfile));
  // The client's path as the process table gives it, in its usual form.
  const std::string lockfilePath = LockfilePathFor(Utf8FromWide(folder + L"\\LeagueClient.exe"));
  EXPECT_EQ(WideFromUtf8(lockfilePath), folder + L"\\lockfile");
  const SmallFile read = ReadSmallFile(lockfilePath, kMaxLockfileBytes);
  EXPECT_EQ(read.status, SmallFile::Status::kRead);
  EXPECT_EQ(read.content, lockfile);
  // Also in the path's other spellings Windows takes.
  std::string slashes = Utf8FromWide(folder + L"\\.\\lockfile");
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  EXPECT_EQ(ReadSmallFile(slashes, kMaxLockfileBytes).content, lockfile);
  EXPECT_EQ(ReadSmallFile(Utf8FromWide(folder + L"\\missing"), kMaxLockfileBytes).status,
            SmallFile::Status::kMissing);
  // The folder itself is no file.
  EXPECT_EQ(ReadSmallFile(Utf8FromWide(folder), kMaxLockfileBytes).status,
            SmallFile::Status::kUnreadable);
}

// The client process itself in such a folder is started by the simulator and followed by the
// program in tests/e2e (Wine's CreateProcess refuses so long a path from a Windows program).

}  // namespace
}  // namespace tarnwick
