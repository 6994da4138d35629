// Times the tool against the simulated client, beside floors measured in the same run:
//   app_timing Tarnwick.exe bare_window.exe lockfile [runs [sim_dir]]
// - process start to a visible window, beside a program that only opens a window, and
//   beside that program with the tool's manifest and common controls (styled_window.exe,
//   found beside this program): what the visual styles alone cost;
// - start to a filled-in profile;
// - a click on the practice-lobby button to its label, first click and later clicks, beside
//   the same HTTPS request made here with plain WinHTTP, on a new session each time and on
//   one kept-alive session, and beside a window that makes that request when its button is
//   clicked (click_floor.exe), clicked and read the same way: on its window's thread, and on
//   a worker thread as the tool does; and where a later click's time goes: the same POST
//   made here through the tool's own request layer (asynchronous WinHTTP, its headers and
//   deadline) beside plain WinHTTP on a kept-alive session, the rest being the window's and
//   the threads' share;
// - with the simulator's folder: a client that starts to its profile shown, and a client
//   that exits to the labels' start texts; and a client of the edition that writes no
//   lockfile, from its UI process's start to its profile shown;
// - the tool's peak working set beside the bare window and a program that only makes the
//   same WinHTTP requests (this program, run as `--plain-requests lockfile runs`), and the
//   most threads the tool had after a click: under Wine each holds about a megabyte; and
//   beside the least program of the tool's kind, which clicks as the worker floor does in a
//   window styled as the tool's (styled_click_floor.exe --worker).
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "actions/client_api.h"
#include "base/system_function_win32.h"
#include "base/unique_handle_win32.h"
#include "bench_tool_win32.h"
#include "plain_request_win32.h"
#include "web/web_request.h"

namespace {

using namespace tarnwick::bench;
using tarnwick::ClientCredentials;
using tarnwick::UniqueHandle;
using tarnwick::UniqueWinHttp;

constexpr int kLevelLabel = 1008;
constexpr int kQueueButton = 1014;
constexpr wchar_t kPlainDoneEvent[] = L"TarnwickBenchPlainRequestsDone";

// Message boxes (#32770) do not count as the program's window.
bool IsNotMessageBox(HWND window) {
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  return lstrcmpW(name, L"#32770") != 0;
}

HWND VisibleTopWindow(DWORD processId) {
  return TopWindow(processId, IsNotMessageBox);
}

// The controls the bench clicks and reads, looked up once. From another process, Wine's
// GetDlgItem asks the server for each child in turn until it meets the ID: on the tool's 22
// controls that is about 1.5 ms, which a lookup inside a timed step would add to the tool
// and hardly at all to a floor window of two controls.
struct Controls {
  HWND window = nullptr;
  HWND practice = nullptr;
  HWND queue = nullptr;
  HWND status = nullptr;
  HWND level = nullptr;
};

Controls FindControls(HWND window) {
  return {window, GetDlgItem(window, kPracticeButton), GetDlgItem(window, kQueueButton),
          GetDlgItem(window, kStatusLabel), GetDlgItem(window, kLevelLabel)};
}

// Empties the status label, posts a click on `button` as a user's click arrives, and waits
// for the label's new text; false when none came.
bool ClickAndWait(const Controls& controls, HWND button, double* clickedAt = nullptr) {
  SendMessageTimeoutW(controls.status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_BLOCK,
                      5000, nullptr);
  const WPARAM clicked = MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED);
  if (clickedAt) *clickedAt = Now();
  PostMessageW(controls.window, WM_COMMAND, clicked, reinterpret_cast<LPARAM>(button));
  return PollUntil([&] { return !ControlText(controls.status).empty(); }, 20000);
}

void Close(Started& started) {
  if (HWND window = VisibleTopWindow(started.processId)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.process.get(), 3000) != WAIT_OBJECT_0)
    TerminateProcess(started.process.get(), 1);
}

struct Shown {
  double milliseconds = -1;
  double peakWorkingSetMb = 0;
};

// Milliseconds from CreateProcess to a visible top-level window of the new process.
Shown TimeToWindow(const std::wstring& exe) {
  const double begin = Now();
  Started started = Start(exe);
  if (!started.process) return {};
  Shown shown;
  if (PollUntil([&] { return VisibleTopWindow(started.processId) != nullptr; }, 10000))
    shown.milliseconds = Now() - begin;
  shown.peakWorkingSetMb = PeakWorkingSetMb(started.process.get());
  Close(started);
  return shown;
}

// The threads `processId` has now; 0 when the system's list cannot be read.
int ThreadCount(DWORD processId) {
  const tarnwick::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (snapshot.get() == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry))
    count += entry.th32OwnerProcessID == processId;
  return count;
}

// A click on the practice-lobby button to the label's new text; -1 when no text came.
double TimeClick(const Controls& controls) {
  double click = 0;
  if (!ClickAndWait(controls, controls.practice, &click)) return -1;
  return Now() - click;
}

// One lobby POST through the tool's request layer on `object`, whose connection stays alive
// between requests. Milliseconds, or -1 when no answer came.
double ToolLayerPost(const ClientCredentials& api, tarnwick::RequestObject& object) {
  tarnwick::WebRequest request{.url = tarnwick::BuildLobbyUrl(api),
                               .method = tarnwick::HttpMethod::kPost,
                               .headers = tarnwick::BuildLobbyHeaders(api)};
  const std::string body = kPracticeBody;
  request.postBytes.assign(body.begin(), body.end());
  const double begin = Now();
  const tarnwick::WebResponse response = tarnwick::SendRequest(request, object);
  return response.status != 0 ? Now() - begin : -1;
}

// The minimal WinHTTP program: `runs` POSTs on one session, then it waits to be measured.
int PlainRequests(const std::wstring& lockfile, int runs) {
  const ClientCredentials api = ReadLockfile(lockfile);
  UniqueWinHttp session = OpenSession();
  for (int i = 0; i < runs; ++i) PlainWinHttpPost(api, session.get());
  UniqueHandle done(OpenEventW(EVENT_MODIFY_STATE, FALSE, kPlainDoneEvent));
  if (done) SetEvent(done.get());
  Sleep(INFINITE);
  return 0;
}

double PlainRequestsPeakWorkingSetMb(const std::wstring& self, const std::wstring& lockfile,
                                     int runs) {
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, kPlainDoneEvent));
  const Started started =
      Start(self, L"--plain-requests \"" + lockfile + L"\" " + std::to_wstring(runs));
  if (!started.process) return 0;
  double peak = 0;
  if (WaitForSingleObject(done.get(), 60000) == WAIT_OBJECT_0)
    peak = PeakWorkingSetMb(started.process.get());
  TerminateProcess(started.process.get(), 0);
  return peak;
}

// The system time in 100 ns units, the unit of a process's start time. Wine's own is as fine
// as the host's clock; Windows 8 and later give a fine one by another name.
ULONGLONG SystemTimeNow() {
  using Precise = void(WINAPI*)(FILETIME*);
  static const Precise precise = tarnwick::SystemFunction<Precise>(
      GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime");
  FILETIME now{};
  if (precise)
    precise(&now);
  else
    GetSystemTimeAsFileTime(&now);
  return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// When the newest process named `exeName` started, in SystemTimeNow's units; 0 when none runs.
ULONGLONG NewestProcessStart(const wchar_t* exeName) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  ULONGLONG newest = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (lstrcmpiW(entry.szExeFile, exeName) != 0) continue;
    const UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) continue;
    newest = std::max(newest, (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime);
  }
  return newest;
}

// The edition without a lockfile: the client ends, the labels go back to their start texts,
// and a client starts again whose UI process names the pair on its command line. Milliseconds
// from that process's start to the profile shown, or -1.
double TimeUiStartToProfile(const std::wstring& simDir, const Controls& controls, int run) {
  if (!ControlSimulator(simDir, "gone")) return -1;
  if (!PollUntil([&] { return ControlText(controls.level) == L"0000"; }, 20000)) return -1;
  // The label is watched from the moment the client is told to start, not from the
  // simulator's acknowledgement, which comes after the UI process has started.
  const std::string id = "ui-" + std::to_string(run) + "-" + std::to_string(GetTickCount64());
  if (!WriteSimulatorControl(simDir, "restart\nid=" + id + "\n")) return -1;
  if (!PollUntil([&] { return ControlText(controls.level) != L"0000"; }, 20000)) return -1;
  const ULONGLONG shown = SystemTimeNow();
  const ULONGLONG uiStarted = NewestProcessStart(L"LeagueClientUx.exe");
  const tarnwick::Text ack = tarnwick::TextFromWide(simDir + L"\\ack");
  if (!PollUntil([&] { return tarnwick::ReadFileText(ack) == id; }, 60000)) return -1;
  if (uiStarted == 0 || uiStarted > shown) return -1;
  return static_cast<double>(shown - uiStarted) / 10000.0;
}

void Row(const char* what, double tool, double floor, const char* floorName) {
  std::printf("%-44s %9.1f ms   %-26s %9.1f ms   %5.2fx\n", what, tool, floorName, floor,
              floor > 0 ? tool / floor : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--plain-requests")
    return PlainRequests(argv[2], _wtoi(argv[3]));
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: app_timing Tarnwick.exe bare_window.exe lockfile [runs [sim_dir]]\n");
    return 2;
  }
  const std::wstring tool = argv[1], bare = argv[2], lockfile = argv[3];
  const int runs = argc > 4 ? std::max(3, _wtoi(argv[4])) : 15;
  const std::wstring simDir = argc > 5 ? argv[5] : L"";

  wchar_t self[MAX_PATH]{};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const auto beside = [&self](const wchar_t* name) {
    std::wstring path = self;
    return path.replace(path.rfind(L'\\') + 1, std::wstring::npos, name);
  };
  const std::wstring styled = beside(L"styled_window.exe");

  std::vector<double> toolShown, bareShown, styledShown;
  double bareWorkingSetMb = 0, styledWorkingSetMb = 0;
  for (int i = 0; i < runs; ++i) {
    const Shown bareRun = TimeToWindow(bare);
    bareShown.push_back(bareRun.milliseconds);
    bareWorkingSetMb = std::max(bareWorkingSetMb, bareRun.peakWorkingSetMb);
    toolShown.push_back(TimeToWindow(tool).milliseconds);
    const Shown styledRun = TimeToWindow(styled);
    styledShown.push_back(styledRun.milliseconds);
    styledWorkingSetMb = std::max(styledWorkingSetMb, styledRun.peakWorkingSetMb);
  }

  // One long-lived tool process for the profile and the clicks.
  const double begin = Now();
  Started started = Start(tool);
  HWND window = nullptr;
  PollUntil([&] { return (window = VisibleTopWindow(started.processId)) != nullptr; }, 10000);
  const Controls controls = FindControls(window);
  double profileMs = -1;
  if (window && PollUntil([&] { return ControlText(controls.level) != L"0000"; }, 20000))
    profileMs = Now() - begin;

  // Each click is followed by the floors, so that the tool and its floors share whatever
  // else the machine is doing at the time.
  const std::wstring floorExe = beside(L"click_floor.exe");
  Started floor = Start(floorExe, L"\"" + lockfile + L"\"");
  Started workerFloor = Start(floorExe, L"--worker \"" + lockfile + L"\"");
  Started styledFloor = Start(beside(L"styled_click_floor.exe"), L"--worker \"" + lockfile + L"\"");
  HWND floorWindow = nullptr, workerFloorWindow = nullptr;
  PollUntil([&] { return (floorWindow = VisibleTopWindow(floor.processId)) != nullptr; }, 10000);
  PollUntil(
      [&] { return (workerFloorWindow = VisibleTopWindow(workerFloor.processId)) != nullptr; },
      10000);
  const Controls floorControls = FindControls(floorWindow);
  const Controls workerFloorControls = FindControls(workerFloorWindow);
  HWND styledFloorWindow = nullptr;
  PollUntil(
      [&] { return (styledFloorWindow = VisibleTopWindow(styledFloor.processId)) != nullptr; },
      10000);
  const Controls styledFloorControls = FindControls(styledFloorWindow);
  const ClientCredentials api = ReadLockfile(lockfile);
  UniqueWinHttp keptSession = OpenSession();
  const std::shared_ptr<tarnwick::RequestObject> toolLayer = tarnwick::CreateRequestObject();
  std::vector<double> clicks, floorClicks, workerFloorClicks, plain, kept, layer;
  int toolThreads = 0;
  // The tool's click goes right after the floors': the profile fetch that follows each of
  // its lobbies then overlaps the plain requests, not another window's click.
  for (int i = 0; window && floorWindow && workerFloorWindow && i < runs + 1; ++i) {
    floorClicks.push_back(TimeClick(floorControls));
    workerFloorClicks.push_back(TimeClick(workerFloorControls));
    if (styledFloorWindow) TimeClick(styledFloorControls);
    const double click = TimeClick(controls);
    if (click < 0) break;
    clicks.push_back(click);
    toolThreads = std::max(toolThreads, ThreadCount(started.processId));
    plain.push_back(PlainWinHttpPost(api));
    kept.push_back(PlainWinHttpPost(api, keptSession.get()));
    if (toolLayer) layer.push_back(ToolLayerPost(api, *toolLayer));
  }
  Close(floor);
  Close(workerFloor);
  const double styledFloorWorkingSetMb =
      styledFloorWindow ? PeakWorkingSetMb(styledFloor.process.get()) : 0;
  Close(styledFloor);

  const double toolWorkingSetMb = PeakWorkingSetMb(started.process.get());
  // The queue lobby reads its answer through the script engine: what that adds.
  double queueWorkingSetMb = 0;
  if (window) {
    ClickAndWait(controls, controls.queue);
    queueWorkingSetMb = PeakWorkingSetMb(started.process.get());
  }

  // A practice click that fills the lobby with nine bots, 5v5 with the player, to the last bot
  // the simulated client took. The label is no mark of that: the lobby's events write it while
  // the bots come in. The next click waits for the filling's end, the profile read that follows
  // its answer.
  std::vector<double> botClicks;
  if (window && !simDir.empty()) {
    HWND bots = GetDlgItem(window, kBotsDropDown);
    HWND teamSize = GetDlgItem(window, kTeamSizeBox);
    const tarnwick::Text botLog = tarnwick::TextFromWide(simDir + L"\\bots.log");
    const tarnwick::Text requestLog = tarnwick::TextFromWide(simDir + L"\\requests.log");
    const auto count = [](const tarnwick::Text& file, std::string_view what) {
      const tarnwick::Text text = tarnwick::ReadFileText(file);
      std::size_t found = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
      return found;
    };
    constexpr std::string_view kBot = "bot 204 ";
    constexpr std::string_view kProfileRead = "GET /lol-summoner/v1/current-summoner";
    // The client's bots are read once it has answered with its player.
    if (PollUntil([&] { return SendMessageW(bots, CB_GETCOUNT, 0, 0) > 1; }, 10000)) {
      SendMessageW(bots, CB_SETCURSEL, 1, 0);
      SendMessageTimeoutW(teamSize, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"5"), SMTO_BLOCK, 5000,
                          nullptr);
      const WPARAM clicked = MAKEWPARAM(kPracticeButton, BN_CLICKED);
      for (int i = 0; i < runs + 1; ++i) {
        const std::size_t botsBefore = count(botLog, kBot);
        const std::size_t readsBefore = count(requestLog, kProfileRead);
        const double begin = Now();
        PostMessageW(window, WM_COMMAND, clicked, reinterpret_cast<LPARAM>(controls.practice));
        if (!PollUntil([&] { return count(botLog, kBot) >= botsBefore + 9; }, 20000)) break;
        botClicks.push_back(Now() - begin);
        if (!PollUntil([&] { return count(requestLog, kProfileRead) > readsBefore; }, 20000)) break;
      }
      SendMessageW(bots, CB_SETCURSEL, 0, 0);
    }
  }

  // Following the client: its exit, then its start.
  std::vector<double> exits, starts;
  if (window && !simDir.empty()) {
    for (int i = 0; i < 5; ++i) {
      double begin = Now();
      if (!ControlSimulator(simDir, "gone")) break;
      if (PollUntil([&] { return ControlText(controls.level) == L"0000"; }, 20000))
        exits.push_back(Now() - begin);
      // From the acknowledgement: the process runs and its lockfile is written.
      if (!ControlSimulator(simDir, "restart")) break;
      begin = Now();
      if (PollUntil([&] { return ControlText(controls.level) != L"0000"; }, 20000))
        starts.push_back(Now() - begin);
    }
  }
  std::vector<double> uiStarts;
  if (window && !simDir.empty() && ControlSimulator(simDir, "sources=command-line")) {
    for (int i = 0; i < 9; ++i) {
      const double milliseconds = TimeUiStartToProfile(simDir, controls, i);
      if (milliseconds < 0) break;
      uiStarts.push_back(milliseconds);
    }
    // The benchmarks after this one read the client's lockfile.
    ControlSimulator(simDir, "sources=lockfile\nrestart");
  }
  Close(started);

  const double plainWorkingSetMb = PlainRequestsPeakWorkingSetMb(self, lockfile, runs + 1);

  std::printf("%d runs, medians\n", runs);
  Row("start to visible window", Median(toolShown), Median(bareShown), "bare window program");
  Row("start to visible window", Median(toolShown), Median(styledShown),
      "bare window, visual styles");
  if (!clicks.empty() && !plain.empty()) {
    Row("practice lobby click to label, first", clicks.front(), plain.front(),
        "plain WinHTTP, first");
    const double later = Median(std::vector<double>(clicks.begin() + 1, clicks.end()));
    Row("practice lobby click to label, later", later,
        Median(std::vector<double>(plain.begin() + 1, plain.end())), "plain WinHTTP, later");
    Row("practice lobby click to label, later", later,
        Median(std::vector<double>(kept.begin() + 1, kept.end())), "plain WinHTTP, kept alive");
    Row("practice lobby click to label, later", later,
        Median(std::vector<double>(floorClicks.begin() + 1, floorClicks.end())),
        "click on a plain window");
    Row("practice lobby click to label, later", later,
        Median(std::vector<double>(workerFloorClicks.begin() + 1, workerFloorClicks.end())),
        "plain window, on a worker");
  }
  if (botClicks.size() > 1 && clicks.size() > 1) {
    Row("practice click with nine bots, to the last",
        Median(std::vector<double>(botClicks.begin() + 1, botClicks.end())),
        Median(std::vector<double>(clicks.begin() + 1, clicks.end())),
        "the practice click without bots");
  }
  if (layer.size() > 1 && kept.size() > 1) {
    Row("a lobby POST alone, the tool's request layer",
        Median(std::vector<double>(layer.begin() + 1, layer.end())),
        Median(std::vector<double>(kept.begin() + 1, kept.end())), "plain WinHTTP, kept alive");
  }
  std::printf("%-44s %9.1f ms\n", "start to filled-in profile", profileMs);
  if (!starts.empty()) {
    std::printf("%-44s %9.1f ms   (%zu runs)\n", "client started to profile shown", Median(starts),
                starts.size());
  }
  // Printed when no profile showed too: -1, no runs.
  if (!simDir.empty()) {
    std::printf("%-44s %9.1f ms   (%zu runs)\n", "UI process started to profile shown",
                Median(uiStarts, -1), uiStarts.size());
  }
  if (!exits.empty()) {
    std::printf("%-44s %9.1f ms   (%zu runs)\n", "client told to exit to labels reset",
                Median(exits), exits.size());
  }
  const auto memoryRow = [&](const char* what, double mb) {
    std::printf(
        "%-44s %9.1f MB   bare window %5.1f MB (%4.2fx)   plain WinHTTP %5.1f MB (%4.2fx)\n", what,
        mb, bareWorkingSetMb, bareWorkingSetMb > 0 ? mb / bareWorkingSetMb : 0.0, plainWorkingSetMb,
        plainWorkingSetMb > 0 ? mb / plainWorkingSetMb : 0.0);
  };
  memoryRow("peak working set, profile and practice clicks", toolWorkingSetMb);
  memoryRow("peak working set, after a queue lobby", queueWorkingSetMb);
  std::printf("%-44s %9.1f MB\n", "peak working set, bare window, visual styles",
              styledWorkingSetMb);
  std::printf("%-44s %9.1f MB   the tool's %4.2fx\n",
              "peak working set, styled window, on a worker", styledFloorWorkingSetMb,
              styledFloorWorkingSetMb > 0 ? toolWorkingSetMb / styledFloorWorkingSetMb : 0.0);
  std::printf("%-44s %9d\n", "the tool's threads after a click, at most", toolThreads);
  return 0;
}
