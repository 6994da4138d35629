#include "client/process_table_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <vector>

#include "client/stand_in_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

// Chinese folder names, one of them with a character whose second byte in code page 936
// is 0x5C, the backslash.
std::wstring TestFolder(const wchar_t* leaf) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"tarnwick-\u82F1\u96C4\u8054\u76DF\\\u4E57\u4FD3\\" + leaf;
}

class ProcessTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(StandInPath().empty()) << "TARNWICK_STAND_IN names no stand-in client";
    ASSERT_TRUE(SnapshotIdsNamed(L"LeagueClient.exe").empty())
        << "another client of this prefix is running";
  }
  ToolhelpProcessTable table;
};

TEST_F(ProcessTableTest, NoClientGivesFalseAndZero) {
  EXPECT_FALSE(table.ProcessExists("LeagueClient.exe"));
  EXPECT_EQ(table.FindProcessId("LeagueClient.exe"), 0u);
}

TEST_F(ProcessTableTest, FindsTheClientInOtherLetterCaseAndReadsItsPath) {
  struct {
    const wchar_t* fileName;
    bool caseSensitive;
    bool found;
  } const cases[] = {
      {L"LeagueClient.exe", false, true},
      {L"leagueclient.exe", false, true},
      {L"LEAGUECLIENT.EXE", false, true},
      {L"LEAGUECLIENT.EXE", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TextFromWide(c.fileName));
    const std::wstring folder = TestFolder(L"found");
    RunningProcess client = RunningProcess::StartStandIn(folder, c.fileName);
    ASSERT_NE(client.processId(), 0u);

    EXPECT_EQ(table.ProcessExists("LeagueClient.exe", c.caseSensitive), c.found);
    const std::uint32_t processId = table.FindProcessId("LeagueClient.exe", c.caseSensitive);
    EXPECT_EQ(processId, c.found ? client.processId() : 0u);

    const std::wstring expected = folder + L"\\" + c.fileName;
    const std::string path = table.GetProcessImagePath(client.processId());
    EXPECT_EQ(lstrcmpiW(WideFromUtf8(path).c_str(), expected.c_str()), 0) << path;
    // Both ways of reading the path name the same file. A module snapshot names it only once
    // the new process has loaded its modules, which through qemu takes a while.
    std::string snapshot;
    for (int tries = 0; snapshot.empty() && tries < 200; ++tries) {
      snapshot = ModuleSnapshotImagePath(client.processId());
      if (snapshot.empty()) Sleep(50);
    }
    for (const std::string& read :
         {NormalizeImagePath(QueriedImagePath(client.processId()), ""), snapshot})
      EXPECT_EQ(lstrcmpiW(WideFromUtf8(read).c_str(), expected.c_str()), 0) << read;
  }
}

TEST_F(ProcessTableTest, TwoClientsGiveTheFirstInSnapshotOrder) {
  RunningProcess first = RunningProcess::StartStandIn(TestFolder(L"one"), L"LeagueClient.exe");
  RunningProcess second = RunningProcess::StartStandIn(TestFolder(L"two"), L"leagueclient.exe");
  const std::vector<DWORD> listed = SnapshotIdsNamed(L"LeagueClient.exe");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(table.FindProcessId("LeagueClient.exe"), listed[0]);
}

TEST_F(ProcessTableTest, ExitIsSeenByTheWatchAndByProcessExists) {
  RunningProcess client = RunningProcess::StartStandIn(TestFolder(L"watched"), L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  // Found once by a snapshot, then answered from the process it holds open.
  EXPECT_TRUE(table.ProcessExists("LeagueClient.exe"));
  EXPECT_TRUE(table.ProcessExists("LeagueClient.exe"));
  UniqueHandle exited(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE event = exited.get();
  std::unique_ptr<ExitWatch> watch =
      table.WatchExit(client.processId(), [event] { SetEvent(event); });
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  client.Stop();
  EXPECT_EQ(WaitForSingleObject(event, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(table.ProcessExists("LeagueClient.exe"));
}

TEST_F(ProcessTableTest, ListMarkChangesWhenAProcessStartsAndEnds) {
  const std::uint32_t before = table.ListMark();
  ASSERT_NE(before, 0u);
  RunningProcess client = RunningProcess::StartStandIn(TestFolder(L"marked"), L"LeagueClient.exe");
  ASSERT_NE(client.processId(), 0u);
  const std::uint32_t running = table.ListMark();
  EXPECT_NE(running, before);
  client.Stop();
  EXPECT_NE(table.ListMark(), running);
}

TEST_F(ProcessTableTest, SystemProcessGivesTheSystemDirectory) {
  const std::string directory = table.GetSystemDirectoryPath();
  wchar_t system[MAX_PATH + 1]{};
  GetSystemDirectoryW(system, MAX_PATH + 1);
  EXPECT_EQ(directory, Utf8FromWide(system) + "\\");
  EXPECT_EQ(table.GetProcessImagePath(4), directory);
}

TEST_F(ProcessTableTest, ReadsAnotherProcesssCommandLineWhole) {
  const std::wstring folder = TestFolder(L"ui");
  MakeFolders(folder);
  const std::wstring exe = folder + L"\\LeagueClientUx.exe";
  ASSERT_TRUE(CopyFileW(StandInPath().c_str(), exe.c_str(), FALSE));
  const std::wstring arguments =
      std::to_wstring(GetCurrentProcessId()) +
      L" \"--remoting-auth-token=6rxW--V_Glu\" \"--app-port=44909\" "
      L"\"--install-directory=D:\\WeGame Apps\\\u82F1\u96C4\u8054\u76DF\" " +
      std::wstring(2000, L'x');
  RunningProcess ui = RunningProcess::Start(exe, arguments);
  ASSERT_NE(ui.processId(), 0u);
  const std::string expected = Utf8FromWide(L"\"" + exe + L"\" " + arguments);

  // Under Wine a process that has just started has no parameters yet: its line is not given
  // until it has, as the search asks again.
  CommandLineRead read = table.ReadCommandLine(ui.processId());
  for (int i = 0; i < 100 && read.status != CommandLineRead::Status::kRead; ++i) {
    Sleep(100);
    read = table.ReadCommandLine(ui.processId());
  }
  EXPECT_EQ(read.status, CommandLineRead::Status::kRead);
  EXPECT_EQ(read.line, expected);
  // Both roads: the system's query where it has one (Wine 8 has not), the memory read.
  const CommandLineRead queried = QueriedCommandLine(ui.processId());
  if (queried.status == CommandLineRead::Status::kRead) {
    EXPECT_EQ(queried.line, expected);
  }
  const CommandLineRead fromMemory = CommandLineFromMemory(ui.processId());
  EXPECT_EQ(fromMemory.status, CommandLineRead::Status::kRead);
  EXPECT_EQ(fromMemory.line, expected);
  // The table says which road gave the line.
  EXPECT_EQ(read.road, queried.status == CommandLineRead::Status::kRead
                           ? CommandLineRead::Road::kQuery
                           : CommandLineRead::Road::kMemory);

  ui.Stop();
  EXPECT_EQ(table.ReadCommandLine(ui.processId()).status, CommandLineRead::Status::kUnavailable);
  EXPECT_EQ(table.ReadCommandLine(0xFFFFFFF0u).status, CommandLineRead::Status::kUnavailable);
}

// A UI process belongs to a client only if it started after it: the list's start times tell.
TEST_F(ProcessTableTest, ListsBothNamesWithWhenEachStarted) {
  const std::wstring folder = TestFolder(L"listed");
  RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
  Sleep(50);
  RunningProcess ui = RunningProcess::StartStandIn(folder, L"LeagueClientUx.exe");
  ASSERT_NE(client.processId(), 0u);
  ASSERT_NE(ui.processId(), 0u);

  const auto [clients, uis] = table.ListProcesses("LeagueClient.exe", "leagueclientux.exe");
  ASSERT_EQ(clients.size(), 1u);
  ASSERT_EQ(uis.size(), 1u);
  EXPECT_EQ(clients[0].processId, client.processId());
  EXPECT_EQ(uis[0].processId, ui.processId());
  FILETIME created{}, unused{};
  ASSERT_TRUE(GetProcessTimes(client.handle(), &created, &unused, &unused, &unused));
  EXPECT_EQ(clients[0].startTime,
            (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime);
  EXPECT_GT(uis[0].startTime, clients[0].startTime);
  EXPECT_TRUE(uis[0].StartedAfter(clients[0]));
  EXPECT_FALSE(clients[0].StartedAfter(uis[0]));
}

TEST_F(ProcessTableTest, UnknownProcessGivesAnEmptyPath) {
  EXPECT_EQ(table.GetProcessImagePath(0xFFFFFFF0u), "");
}

}  // namespace
}  // namespace tarnwick
