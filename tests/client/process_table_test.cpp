#include "client/process_table.h"

#include <gtest/gtest.h>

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

TEST(WithTrailingBackslash, LooksAtTheLastCharacterNotTheLastByte) {
  struct {
    Text directory;
    Text result;
  } const cases[] = {
      {"C:\\windows\\system32", "C:\\windows\\system32\\"},
      {"C:\\windows\\system32\\", "C:\\windows\\system32\\"},
      {"C:\\\xC4\x5C", "C:\\\xC4\x5C\\"},  // a double-byte character whose trail byte is 0x5C
      {"C:\\\xC4\x5C\\", "C:\\\xC4\x5C\\"},
      {"C:\\\x80\\", "C:\\\x80\\"},  // 0x80, the euro sign, is a character of its own
      {"", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithTrailingBackslash(c.directory), c.result);
}

}  // namespace
}  // namespace tarnwick
