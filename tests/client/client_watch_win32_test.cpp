// The watch on the system's own process table and files: stand-in clients started and ended
// many times in a folder code page 936 cannot name, lockfiles a crash leaves behind, an
// unrelated process with the client's name, and lockfiles far over the bound.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <mutex>

#include "client/client_watch.h"
#include "client/fakes.h"
#include "client/process_table_win32.h"
#include "client/small_file.h"
#include "client/stand_in_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

// Hangul and "ö" have no code page 936 form; the last folder is named like the executable.
std::wstring TestFolder(const wchar_t* leaf) {
  wchar_t temp[MAX_PATH + 1]{};
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"tarnwick-\uAC8C\uC784\\Bj\u00F6rn\\" + leaf +
         L"\\LeagueClient.exe.d";
}

// A file of `size` bytes that holds a lockfile's text and then nothing written: sparse.
bool WriteHugeFile(const std::wstring& path, long long size) {
  if (!WriteFileWhole(path, "LeagueClient:1:5000:pw:https")) return false;
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER at{};
  at.QuadPart = size;
  return file && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

double Milliseconds(const LARGE_INTEGER& from) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

TEST(ReadSmallFile, RefusesWhatIsOverTheBoundWithoutReadingIt) {
  const std::wstring folder = TestFolder(L"files");
  MakeFolders(folder);
  const std::string atBound(kMaxLockfileBytes, 'x');
  ASSERT_TRUE(WriteFileWhole(folder + L"\\lockfile", atBound));
  ASSERT_TRUE(WriteFileWhole(folder + L"\\over", atBound + "x"));
  ASSERT_TRUE(WriteHugeFile(folder + L"\\huge", 2000000000LL));
  struct {
    const wchar_t* name;
    SmallFile::Status status;
  } const cases[] = {
      {L"lockfile", SmallFile::Status::kRead},
      {L"over", SmallFile::Status::kTooLarge},
      {L"huge", SmallFile::Status::kTooLarge},
      {L"missing", SmallFile::Status::kMissing},
      {L"missing\\lockfile", SmallFile::Status::kMissing},
      {L"", SmallFile::Status::kUnreadable},  // the folder itself
  };
  for (const auto& c : cases) {
    const std::string path = Utf8FromWide(folder + (*c.name ? L"\\" : L"") + c.name);
    SCOPED_TRACE(path);
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    const SmallFile file = ReadSmallFile(path, kMaxLockfileBytes);
    const double took = Milliseconds(start);
    std::printf("%-10ls %.2f ms\n", *c.name ? c.name : L"(folder)", took);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.content, c.status == SmallFile::Status::kRead ? atBound : "");
    EXPECT_LT(took, 500.0);
  }
  DeleteFileW((folder + L"\\huge").c_str());
}

// Routines posted from the exit watch's thread, run when the test asks.
class PostingServices : public FakeWindowServices {
 public:
  void RunOnWindowThread(std::function<void()> routine) override {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(routine));
    SetEvent(event_.get());
  }
  // Waits up to `milliseconds` for a routine, then runs all that are there.
  void RunPosted(DWORD milliseconds) {
    WaitForSingleObject(event_.get(), milliseconds);
    std::vector<std::function<void()>> routines;
    {
      const std::lock_guard lock(mutex_);
      routines.swap(posted_);
    }
    for (const auto& routine : routines) routine();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  UniqueHandle event_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

// Wine answers GetProcessHandleCount with 0, so the handle table is probed: the handles a
// process opens take the lowest free values.
DWORD HandleCount() {
  DWORD count = 0;
  for (std::uintptr_t value = 4; value < 4 * 8192; value += 4) {
    DWORD flags = 0;
    count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
  }
  return count;
}

DWORD ThreadCount() {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  return count;
}

std::string LockfileOf(DWORD processId, int port) {
  return "LeagueClient:" + std::to_string(processId) + ":" + std::to_string(port) + ":pw" +
         std::to_string(port) + ":https";
}

struct SystemWatch {
  PostingServices services;
  ToolhelpProcessTable processes;
  SystemFileReader files;
  FakeFolderBrowser browser;
  ClientState state;
  FakeRequests queue;
  static inline std::vector<ClientCredentials> fetched;
  FakeSessionHost sessions{services, fetched};
  Program program{services, processes, files, browser, state, queue};
  ClientWatch watch{program};
  SystemWatch() { program.sessions = &sessions; }
};

TEST(ClientWatchOnTheSystem, FiftyCrashesAndRestartsAreFollowedAndLeaveNothingBehind) {
  ASSERT_FALSE(StandInPath().empty()) << "TARNWICK_STAND_IN names no stand-in client";
  ToolhelpProcessTable table;
  ASSERT_TRUE(table.FindProcessIds("LeagueClient.exe").empty())
      << "another client of this prefix is running";
  const std::wstring folder = TestFolder(L"restarts");
  const std::wstring lockfile = folder + L"\\lockfile";
  MakeFolders(folder);
  DeleteFileW(lockfile.c_str());
  // Started first, so listed first: an unrelated process with the client's name and no
  // lockfile beside it.
  RunningProcess decoy =
      RunningProcess::StartStandIn(TestFolder(L"unrelated"), L"LeagueClient.exe");
  ASSERT_NE(decoy.processId(), 0u);

  SystemWatch system;
  SystemWatch::fetched.clear();
  constexpr int kRestarts = 50;
  DWORD handlesAfterFirst = 0, threadsAfterFirst = 0, mostHandles = 0, mostThreads = 0;
  double slowestFollow = 0, slowestLook = 0, allLooks = 0;
  for (int i = 0; i < kRestarts; ++i) {
    SCOPED_TRACE(i);
    RunningProcess client = RunningProcess::StartStandIn(folder, L"LeagueClient.exe");
    ASSERT_NE(client.processId(), 0u);
    // The lockfile the last one left (none at first) names another process.
    LARGE_INTEGER looked;
    QueryPerformanceCounter(&looked);
    system.watch.Tick();
    slowestLook = std::max(slowestLook, Milliseconds(looked));
    allLooks += Milliseconds(looked);
    ASSERT_EQ(system.watch.followed(), 0u);

    ASSERT_TRUE(WriteFileWhole(lockfile, LockfileOf(client.processId(), 5000 + i)));
    LARGE_INTEGER written;
    QueryPerformanceCounter(&written);
    system.watch.Tick();
    slowestFollow = std::max(slowestFollow, Milliseconds(written));
    ASSERT_EQ(system.watch.followed(), client.processId());
    ASSERT_EQ(SystemWatch::fetched.size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(SystemWatch::fetched.back().clientPort, std::to_string(5000 + i));
    EXPECT_EQ(system.services.utf8Texts[Control::编辑框_路径],
              Utf8FromWide(folder + L"\\LeagueClient.exe"));

    // It crashes, leaving its lockfile; the exit is seen without a tick.
    client.Stop();
    for (int wait = 0; wait < 100 && system.watch.followed() != 0; ++wait)
      system.services.RunPosted(100);
    ASSERT_EQ(system.watch.followed(), 0u) << "the exit was not seen";
    EXPECT_FALSE(system.sessions.current) << "the session outlived its client";
    if (i == 0) {
      handlesAfterFirst = HandleCount();
      threadsAfterFirst = ThreadCount();
    }
    if (i % 10 == 9) {
      mostHandles = std::max(mostHandles, HandleCount());
      mostThreads = std::max(mostThreads, ThreadCount());
    }
  }
  // The thread pool retires its idle threads in its own time.
  DWORD handles = HandleCount(), threads = ThreadCount();
  for (int wait = 0; wait < 600 && (handles > handlesAfterFirst || threads > threadsAfterFirst);
       ++wait) {
    system.services.RunPosted(100);
    handles = HandleCount();
    threads = ThreadCount();
  }
  std::printf("handles %lu after the first restart, at most %lu, %lu at the end\n",
              static_cast<unsigned long>(handlesAfterFirst),
              static_cast<unsigned long>(mostHandles), static_cast<unsigned long>(handles));
  std::printf("threads %lu after the first restart, at most %lu, %lu at the end\n",
              static_cast<unsigned long>(threadsAfterFirst),
              static_cast<unsigned long>(mostThreads), static_cast<unsigned long>(threads));
  std::printf(
      "slowest tick that followed a new lockfile: %.1f ms; that found none: %.1f ms "
      "(%.1f ms on average)\n",
      slowestFollow, slowestLook, allLooks / kRestarts);
  EXPECT_NE(handlesAfterFirst, 0u) << "the handle count cannot be read";
  EXPECT_LE(handles, handlesAfterFirst);
  EXPECT_LE(threads, threadsAfterFirst);
  DeleteFileW(lockfile.c_str());
}

}  // namespace
}  // namespace tarnwick
