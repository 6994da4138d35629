// Paths in their long form: what Windows 7 needs to open a file whose path has 260 characters
// or more (Wine opens such paths in either form).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/long_path_win32.h"
#include "base/unique_handle_win32.h"

namespace tarnwick {
namespace {

std::wstring CurrentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

TEST(LongPathForm, DrivePathsAndSharesTakeTheLongForm) {
  EXPECT_EQ(LongPathForm(L"C:\\Riot Games\\League of Legends\\lockfile"),
            L"\\\\?\\C:\\Riot Games\\League of Legends\\lockfile");
  EXPECT_EQ(LongPathForm(L"\\\\server\\share\\games\\lockfile"),
            L"\\\\?\\UNC\\server\\share\\games\\lockfile");
}

// The long form is taken literally by Windows: what it would have done to the usual form is
// done before.
TEST(LongPathForm, IsNormalisedAsWindowsWouldHaveDone) {
  EXPECT_EQ(LongPathForm(L"C:/Games/./LoL/../League/lockfile"),
            L"\\\\?\\C:\\Games\\League\\lockfile");
  EXPECT_EQ(LongPathForm(L"C:\\Games\\lockfile. "), L"\\\\?\\C:\\Games\\lockfile");
  std::wstring folder = CurrentFolder();
  if (folder.back() == L'\\') folder.pop_back();
  EXPECT_EQ(LongPathForm(L"lockfile"), L"\\\\?\\" + folder + L"\\lockfile");
}

TEST(LongPathForm, LongFormsAndDevicesAreLeftAsTheyAre) {
  for (const wchar_t* path :
       {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\UNC\\server\\share\\x", L"\\\\.\\pipe\\tarnwick", L""})
    EXPECT_EQ(LongPathForm(path), path);
  EXPECT_EQ(LongPathForm(L"NUL"), L"\\\\.\\NUL");
}

// A folder path of 300 characters, made, written and read in the long form.
TEST(LongPathForm, OpensAFileInAFolderOf300Characters) {
  wchar_t temp[MAX_PATH + 1]{};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::wstring folder = std::wstring(temp) + L"tarnwick-long-path";
  ASSERT_TRUE(CreateDirectoryW(LongPathForm(folder).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  while (folder.size() < 300) {
    folder += L"\\" + std::wstring(std::min<std::size_t>(60, 300 - folder.size() - 1), L'd');
    ASSERT_TRUE(CreateDirectoryW(LongPathForm(folder).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
  }
  ASSERT_EQ(folder.size(), 300u);
  const std::wstring path = folder + L"\\lockfile";
  {
    UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "x", 1, &written, nullptr));
  }
  UniqueHandle file(CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file) << GetLastError();
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(file.get(), &size));
  EXPECT_EQ(size.QuadPart, 1);
}

}  // namespace
}  // namespace tarnwick
