#include "client/process_table_win32.h"

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/system_function_win32.h"
#include "base/unique_handle_win32.h"
#include "client/command_line.h"
#include "client/command_line_answer.h"
#include "text/wide_win32.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kSystemProcessId = 4;

// What a look at the process list may hold at most; a system with more processes than that
// fits in is not walked.
constexpr ULONG kMaxProcessListBytes = 64u << 20;
// Enough for some hundred processes; a longer list grows it.
constexpr std::size_t kFirstProcessListBytes = 64u << 10;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

// Calls `visit` with each process (its ID and start) and file name until it returns true;
// gives that ID.
// One query of the system's process list rather than a Toolhelp snapshot: under Wine a
// snapshot is a file mapping mapped again for every entry read, about five times the CPU of
// the query on a prefix of seven processes, and the watch asks every 750 ms while no client
// runs.
// The list's buffer stays with the thread that reads it, grown to the largest list seen:
// taken from the heap and given back at each look, a buffer this large is a mapping made and
// undone each time.
template <typename Visit>
std::uint32_t WalkProcesses(Visit visit) {
  thread_local std::vector<unsigned char> list;
  if (list.empty()) list.resize(kFirstProcessListBytes);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, list.data(),
                                                     static_cast<ULONG>(list.size()), &needed);
    if (status == kInfoLengthMismatch && list.size() < kMaxProcessListBytes) {
      // Processes may start between the two calls.
      list.resize(std::min<std::size_t>(std::max<std::size_t>(needed, list.size()) * 2,
                                        kMaxProcessListBytes));
      continue;
    }
    if (status < 0) return 0;
    break;
  }
  for (std::size_t offset = 0; offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= list.size();) {
    SYSTEM_PROCESS_INFORMATION entry;
    std::memcpy(&entry, list.data() + offset, sizeof entry);
    const auto processId =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry.UniqueProcessId));
    const std::wstring_view name(entry.ImageName.Buffer,
                                 entry.ImageName.Buffer ? entry.ImageName.Length / 2 : 0);
    const ListedProcess process{processId, static_cast<std::uint64_t>(entry.CreateTime.QuadPart)};
    if (visit(process, TextFromWide(name))) return processId;
    if (entry.NextEntryOffset == 0) break;
    offset += entry.NextEntryOffset;
  }
  return 0;
}

}  // namespace

bool ToolhelpProcessTable::ProcessExists(std::string_view exeName, bool caseSensitive) {
  if (found_ && foundName_ == exeName && foundCaseSensitive_ == caseSensitive &&
      WaitForSingleObject(found_.get(), 0) == WAIT_TIMEOUT) {
    return true;
  }
  bool found = false;
  const std::uint32_t processId = WalkProcesses([&](const ListedProcess&, const Text& name) {
    found = ExeNameMatches(name, exeName, caseSensitive);
    return found;
  });
  found_.reset(processId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
  foundId_ = processId;
  foundName_ = exeName;
  foundCaseSensitive_ = caseSensitive;
  return found;
}

std::uint32_t ToolhelpProcessTable::FindProcessId(std::string_view exeName, bool caseSensitive) {
  return WalkProcesses([&](const ListedProcess& process, const Text& name) {
    // The system idle process has ID 0, which also means "none" here.
    return process.processId != 0 && ExeNameMatches(name, exeName, caseSensitive);
  });
}

std::vector<std::uint32_t> ToolhelpProcessTable::FindProcessIds(std::string_view exeName) {
  std::vector<std::uint32_t> found;
  WalkProcesses([&](const ListedProcess& process, const Text& name) {
    if (process.processId != 0 && ExeNameMatches(name, exeName, false))
      found.push_back(process.processId);
    return false;
  });
  return found;
}

std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>>
ToolhelpProcessTable::ListProcesses(std::string_view exeName, std::string_view otherExeName) {
  std::pair<std::vector<ListedProcess>, std::vector<ListedProcess>> found;
  WalkProcesses([&](const ListedProcess& process, const Text& name) {
    if (process.processId == 0) return false;
    if (ExeNameMatches(name, exeName, false)) found.first.push_back(process);
    if (ExeNameMatches(name, otherExeName, false)) found.second.push_back(process);
    return false;
  });
  return found;
}

bool ToolhelpProcessTable::IsRunningAs(std::uint32_t processId, std::string_view exeName) {
  if (processId == 0) return false;
  // Mostly the process ProcessExists has just found and holds open.
  if (found_ && foundId_ == processId && foundName_ == exeName &&
      WaitForSingleObject(found_.get(), 0) == WAIT_TIMEOUT)
    return true;
  UniqueHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
  if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return false;
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) return false;
  const std::string path = Utf8FromWide(std::wstring_view(buffer.data(), size));
  return ExeNameMatches(FileNameOf(path), exeName, false);
}

std::string ModuleSnapshotImagePath(std::uint32_t processId) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot) return {};
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  if (!Module32FirstW(snapshot.get(), &module)) return {};
  return Utf8FromWide(module.szExePath);
}

std::string QueriedImagePath(std::uint32_t processId) {
  // Granted for elevated processes too, and works across the 32/64-bit boundary that the
  // module snapshot cannot cross.
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) return {};
  return Utf8FromWide(std::wstring_view(buffer.data(), size));
}

namespace {

std::string SystemRootUtf8() {
  const DWORD needed = GetEnvironmentVariableW(L"SystemRoot", nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"SystemRoot", value.data(), needed);
  value.resize(written < needed ? written : 0);
  return Utf8FromWide(value);
}

}  // namespace

std::string ToolhelpProcessTable::GetProcessImagePath(std::uint32_t processId) {
  if (processId == kSystemProcessId) return GetSystemDirectoryPath();
  // Asked first: it is a few calls, where under Wine a module snapshot of another process
  // takes about ten times as long, and the watch asks for every process with the client's
  // name twice a second until one of them has written its lockfile.
  std::string path = QueriedImagePath(processId);
  if (path.empty()) path = ModuleSnapshotImagePath(processId);
  return NormalizeImagePath(path, SystemRootUtf8());
}

namespace {

class ProcessExitWatch final : public ExitWatch {
 public:
  ProcessExitWatch(UniqueHandle process, std::function<void()> onExit)
      : process_(std::move(process)), onExit_(std::move(onExit)) {}
  ~ProcessExitWatch() override {
    // INVALID_HANDLE_VALUE: wait for a callback that has already begun.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  }
  ProcessExitWatch(const ProcessExitWatch&) = delete;
  ProcessExitWatch& operator=(const ProcessExitWatch&) = delete;

  bool Start() {
    return RegisterWaitForSingleObject(&wait_, process_.get(), OnSignalled, this, INFINITE,
                                       WT_EXECUTEONLYONCE) != FALSE;
  }

 private:
  static void CALLBACK OnSignalled(void* self, BOOLEAN) {
    static_cast<ProcessExitWatch*>(self)->onExit_();
  }

  UniqueHandle process_;
  std::function<void()> onExit_;
  HANDLE wait_ = nullptr;
};

}  // namespace

std::unique_ptr<ExitWatch> ToolhelpProcessTable::WatchExit(std::uint32_t processId,
                                                           std::function<void()> onExit) {
  UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process) return nullptr;
  auto watch = std::make_unique<ProcessExitWatch>(std::move(process), std::move(onExit));
  if (!watch->Start()) return nullptr;
  return watch;
}

std::uint32_t ToolhelpProcessTable::ListMark() {
  // The size the list would take: the system works it out from the numbers of processes and
  // threads and the lengths of their names, without the rest of the list. Under Wine 8 that is
  // one call to the wineserver (0.05 ms), where the list reads /proc for every process and
  // thread (1.1 ms on a prefix of seven processes).
  ULONG needed = 0;
  const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, nullptr, 0, &needed);
  return status == kInfoLengthMismatch ? needed : 0;
}

namespace {

constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
constexpr PROCESSINFOCLASS kProcessCommandLineInformation = static_cast<PROCESSINFOCLASS>(60);
// The header of the answer, in the larger (64-bit) layout, and the longest line with its end.
constexpr std::size_t kCommandLineAnswerBytes =
    kAnswerHeader64 + (kMaxCommandLineUnits + 1) * sizeof(wchar_t);

CommandLineRead Denied() {
  return {CommandLineRead::Status::kDenied, {}};
}

CommandLineRead Unavailable() {
  return {CommandLineRead::Status::kUnavailable, {}};
}

// A line holds at least the program's name: an empty one is a process still starting, whose
// parameters Wine fills in from the new process itself. Taken as read, it would be kept as a
// line without the pair and never asked again.
CommandLineRead Read(std::wstring_view line) {
  if (line.empty() || line.size() > kMaxCommandLineUnits) return Unavailable();
  return {CommandLineRead::Status::kRead, Utf8FromWide(line)};
}

template <typename Integer>
Integer Load(const unsigned char* bytes) {
  Integer value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

CommandLineRead QueriedCommandLine(std::uint32_t processId) {
  // The limited right is granted for a client run as administrator too, and the query reads
  // no memory of the other process: nothing a protected client or an antivirus refuses.
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED ? Denied() : Unavailable();
  std::vector<unsigned char> answer(kCommandLineAnswerBytes);
  ULONG written = 0;
  const NTSTATUS status =
      NtQueryInformationProcess(process.get(), kProcessCommandLineInformation, answer.data(),
                                static_cast<ULONG>(answer.size()), &written);
  if (status == kAccessDenied) return Denied();
  // Before Windows 8.1, and under Wine 8: STATUS_INVALID_INFO_CLASS.
  if (status < 0 || written > answer.size()) return Unavailable();
  const std::optional<std::u16string> line =
      CommandLineFromAnswer(std::span(answer.data(), written),
                            reinterpret_cast<std::uintptr_t>(answer.data()), sizeof(void*));
  if (!line) return Unavailable();
  return Read(std::wstring(line->begin(), line->end()));
}

namespace {

// Reads `size` bytes at `address` of the process; false when any is missing.
using MemoryReader = std::function<bool(std::uint64_t address, void* out, std::size_t size)>;

// The process parameters' command line: PEB, then its ProcessParameters, then the
// CommandLine UNICODE_STRING, at the offsets of a process whose pointers have
// `pointerBytes` bytes.
CommandLineRead CommandLineAt(std::uint64_t peb, std::size_t pointerBytes,
                              const MemoryReader& read) {
  const bool wide = pointerBytes == 8;
  unsigned char pointer[8]{};
  if (!read(peb + (wide ? 0x20 : 0x10), pointer, pointerBytes)) return Unavailable();
  const std::uint64_t parameters =
      wide ? Load<std::uint64_t>(pointer) : Load<std::uint32_t>(pointer);
  unsigned char text[16]{};
  if (parameters == 0 || !read(parameters + (wide ? 0x70 : 0x40), text, wide ? 16 : 8))
    return Unavailable();
  const std::size_t length = Load<std::uint16_t>(text);
  const std::uint64_t address =
      wide ? Load<std::uint64_t>(text + 8) : Load<std::uint32_t>(text + 4);
  if (length % 2 != 0 || length / 2 > kMaxCommandLineUnits || (address == 0 && length > 0))
    return Unavailable();
  std::wstring line(length / 2, L'\0');
  if (length > 0 && !read(address, line.data(), length)) return Unavailable();
  return Read(line);
}

struct ProcessBasicInformation64 {
  NTSTATUS exitStatus;
  ULONG reserved;
  std::uint64_t pebBaseAddress;
  std::uint64_t rest[4];
};

}  // namespace

CommandLineRead CommandLineFromMemory(std::uint32_t processId) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED ? Denied() : Unavailable();
  BOOL selfWow64 = FALSE, targetWow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &selfWow64);
  IsWow64Process(process.get(), &targetWow64);
  if (selfWow64 && !targetWow64) {
    // A 32-bit program on 64-bit Windows before 8.1 reading a 64-bit process: only the
    // system's 64-bit functions reach its memory. They may fail now and then; this is the
    // road of last resort.
    using Query64 = NTSTATUS(NTAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    using Read64 = NTSTATUS(NTAPI*)(HANDLE, std::uint64_t, void*, std::uint64_t, std::uint64_t*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto query = SystemFunction<Query64>(ntdll, "NtWow64QueryInformationProcess64");
    const auto read64 = SystemFunction<Read64>(ntdll, "NtWow64ReadVirtualMemory64");
    if (!query || !read64) return Unavailable();
    ProcessBasicInformation64 basic{};
    const NTSTATUS status =
        query(process.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr);
    if (status == kAccessDenied) return Denied();
    if (status < 0 || basic.pebBaseAddress == 0) return Unavailable();
    return CommandLineAt(
        basic.pebBaseAddress, 8, [&](std::uint64_t address, void* out, std::size_t size) {
          std::uint64_t got = 0;
          return read64(process.get(), address, out, size, &got) >= 0 && got == size;
        });
  }
  PROCESS_BASIC_INFORMATION basic{};
  const NTSTATUS status = NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic,
                                                    sizeof basic, nullptr);
  if (status == kAccessDenied) return Denied();
  if (status < 0 || !basic.PebBaseAddress) return Unavailable();
  // A 64-bit program reading a 32-bit one reads its 64-bit parameters, which hold the same
  // line.
  return CommandLineAt(reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress), sizeof(void*),
                       [&](std::uint64_t address, void* out, std::size_t size) {
                         SIZE_T got = 0;
                         if (address > UINTPTR_MAX) return false;
                         return ReadProcessMemory(process.get(),
                                                  reinterpret_cast<const void*>(
                                                      static_cast<std::uintptr_t>(address)),
                                                  out, size, &got) &&
                                got == size;
                       });
}

CommandLineRead ToolhelpProcessTable::ReadCommandLine(std::uint32_t processId) {
  CommandLineRead queried = QueriedCommandLine(processId);
  queried.road = CommandLineRead::Road::kQuery;
  if (queried.status != CommandLineRead::Status::kUnavailable) return queried;
  // Only where the query is missing: reading another process's memory is what a protected
  // client refuses and what antivirus products watch for, and it is done once per process.
  CommandLineRead fromMemory = CommandLineFromMemory(processId);
  fromMemory.road = CommandLineRead::Road::kMemory;
  return fromMemory;
}

bool ToolhelpProcessTable::RunsElevated() {
  return IsUserAnAdmin() != FALSE;
}

std::string ToolhelpProcessTable::GetSystemDirectoryPath() {
  wchar_t buffer[MAX_PATH + 1]{};
  const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  return WithTrailingBackslash(
      Utf8FromWide(std::wstring_view(buffer, length <= MAX_PATH ? length : 0)));
}

}  // namespace tarnwick
