#include "client/process_table.h"

#include <gtest/gtest.h>

#include "client/lockfile.h"

namespace tarnwick {
namespace {

TEST(ExeNameMatches, FoldsOnlyAsciiLettersUnlessCaseSensitive) {
  struct {
    Text entry;
    bool caseSensitive;
    bool matches;
  } const cases[] = {
      {"LeagueClient.exe", false, true},
      {"leagueclient.exe", false, true},
      {"LEAGUECLIENT.EXE", false, true},
      {"LEAGUECLIENT.EXE", true, false},
      {"LeagueClient.exe", true, true},
      {"LeagueClient.ex", false, false},
      {"LeagueClient.exe ", false, false},
      {"\xA3\xCC"
       "eagueClient.exe",
       false, false},  // full-width L
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(ExeNameMatches(c.entry, "LeagueClient.exe", c.caseSensitive), c.matches);
  }
}

TEST(NormalizeImagePath, RewritesKernelFormsWithCase) {
  struct {
    Text path;
    Text systemRoot;
    Text result;
  } const cases[] = {
      {"\\SystemRoot\\System32\\a.exe", "C:\\Windows", "C:\\Windows\\System32\\a.exe"},
      {"\\SystemRoot\\System32\\a.exe", "", "\\System32\\a.exe"},
      {"\\??\\C:\\Games\\a.exe", "C:\\Windows", "C:\\Games\\a.exe"},
      {"\\systemroot\\System32\\a.exe", "C:\\Windows", "\\systemroot\\System32\\a.exe"},
      {"C:\\游戏\\\\??\\a.exe", "C:\\Windows", "C:\\游戏\\\\??\\a.exe"},
      {"", "C:\\Windows", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeImagePath(c.path, c.systemRoot), c.result);
}

std::string U8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

TEST(WithTrailingBackslash, LooksAtTheLastByteOfUtf8) {
  struct {
    std::string directory;
    std::string result;
  } const cases[] = {
      {"C:\\windows\\system32", "C:\\windows\\system32\\"},
      {"C:\\windows\\system32\\", "C:\\windows\\system32\\"},
      // 乗 is 81 5C in code page 936; in UTF-8 no character holds the byte 0x5C.
      {U8(u8"C:\\乗"), U8(u8"C:\\乗\\")},
      {U8(u8"C:\\乗\\"), U8(u8"C:\\乗\\")},
      {"", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithTrailingBackslash(c.directory), c.result);
}

TEST(LockfilePathFor, ReplacesOnlyTheExecutablesOwnName) {
  struct {
    std::string exePath;
    std::string lockfilePath;
  } const cases[] = {
      {"D:\\Game\\LeagueClient.exe", "D:\\Game\\lockfile"},
      {"D:\\Game\\LEAGUECLIENT.EXE", "D:\\Game\\lockfile"},
      {"D:\\LeagueClient.exe.d\\LeagueClient.exe", "D:\\LeagueClient.exe.d\\lockfile"},
      {"D:\\LeagueClient.exe\\LeagueClient.exe", "D:\\LeagueClient.exe\\lockfile"},
      {"/games/LeagueClient.exe", "/games/lockfile"},
      {"LeagueClient.exe", "lockfile"},
      {U8(u8"Z:\\한국어\\Björn\\LeagueClient.exe"), U8(u8"Z:\\한국어\\Björn\\lockfile")},
      // Not the executable's name at the end: the path is taken as the lockfile's.
      {"D:\\LeagueClient.exe\\", "D:\\LeagueClient.exe\\"},
      {"D:\\Game\\LeagueClient.exe.d", "D:\\Game\\LeagueClient.exe.d"},
      {"D:\\Game\\LeagueClient.exe ", "D:\\Game\\LeagueClient.exe "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LockfilePathFor(c.exePath), c.lockfilePath) << c.exePath;
}

TEST(ParseLockfileRecord, ProcessIdIsADecimalThatFits32Bits) {
  struct {
    std::string member;
    std::uint32_t processId;
  } const cases[] = {
      {"7", 7},  {"4294967295", 4294967295u}, {"4294967296", 0}, {"", 0}, {"-7", 0}, {" 7", 0},
      {"7a", 0}, {"00000000007", 0},          {"0000000007", 7},
  };
  for (const auto& c : cases) {
    const auto record = ParseLockfileRecord("LeagueClient:" + c.member + ":5000:pw:https");
    ASSERT_TRUE(record.has_value()) << c.member;
    EXPECT_EQ(record->processId, c.processId) << c.member;
    EXPECT_EQ(record->credentials, (ClientCredentials{"5000", "pw"}));
  }
}

}  // namespace
}  // namespace tarnwick
