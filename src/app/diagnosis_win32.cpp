#include "app/diagnosis_win32.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "actions/diagnosis.h"
#include "base/system_function_win32.h"
#include "client/discovery.h"
#include "tarnwick_version.h"
#include "text/codepage.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

constexpr std::string_view kMenuText = "复制诊断信息";
constexpr std::string_view kNotCopied =
    "诊断信息没有复制到剪贴板：剪贴板可能正被其他程序占用。请稍后再点一次“复制诊断信息”。";

std::optional<LocalTime> LocalTimeOfSystemTime(std::uint64_t systemTime) {
  FILETIME file{static_cast<DWORD>(systemTime), static_cast<DWORD>(systemTime >> 32)};
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return std::nullopt;
  return LocalTime{local.wYear, local.wMonth,  local.wDay,
                   local.wHour, local.wMinute, local.wSecond};
}

WindowsVersion WindowsNow(Program& program) {
  WindowsVersion windows;
  // GetVersionEx answers what the manifest admits to; the kernel's own function tells the
  // truth.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (const auto get = SystemFunction<GetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
      get && get(&version) >= 0) {
    windows.major = version.dwMajorVersion;
    windows.minor = version.dwMinorVersion;
    windows.build = version.dwBuildNumber;
  }
  BOOL wow64 = FALSE;
  windows.system64 = sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
  windows.elevated = program.processes.RunsElevated();
  return windows;
}

// One try, never a wait: the window's thread must not stop for a clipboard another program
// holds. The retries come from a timer.
class ClipboardScope {
 public:
  explicit ClipboardScope(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~ClipboardScope() {
    if (open_) CloseClipboard();
  }
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  bool open() const { return open_; }

 private:
  bool open_ = false;
};

using UniqueGlobal = UniqueNullable<HGLOBAL, GlobalFree>;

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
  ~GlobalLockScope() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

enum class Copied { kYes, kBusy, kFailed };

// UTF-16, so that a path in any script stays whole whatever the system's code page.
Copied PutOnClipboard(HWND owner, const std::u16string& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return Copied::kFailed;
  {
    const GlobalLockScope lock(memory.get());
    if (!lock.data()) return Copied::kFailed;
    std::memcpy(lock.data(), text.c_str(), bytes);
  }
  const ClipboardScope clipboard(owner);
  if (!clipboard.open()) return Copied::kBusy;
  if (!EmptyClipboard()) return Copied::kFailed;
  if (!SetClipboardData(CF_UNICODETEXT, memory.get())) return Copied::kFailed;
  // The clipboard owns it now.
  static_cast<void>(memory.release());
  return Copied::kYes;
}

// A program that holds the clipboard mostly lets go within some tens of milliseconds (a
// clipboard manager reading what another copied); this waits about half a second for it,
// one try each time the timer comes, the window answering in between.
constexpr UINT_PTR kRetryTimer = 0x7461;  // apart from the window's own timers' IDs
constexpr UINT kRetryMilliseconds = 50;
constexpr int kRetries = 10;

// The copy waiting for the clipboard. One at a time: a new choice of the item replaces it.
struct PendingCopy {
  HWND window = nullptr;
  Program* program = nullptr;
  std::u16string text;
  int retriesLeft = 0;
};
std::optional<PendingCopy> pending;

void TellNotCopied(Program& program) {
  program.services.ShowMessage(kNotCopied, MessageIcon::kNone);
}

// Called by the message loop's dispatch, the window's procedure not involved.
void CALLBACK RetryCopy(HWND window, UINT, UINT_PTR, DWORD) {
  if (!pending || pending->window != window) {
    KillTimer(window, kRetryTimer);
    return;
  }
  const Copied copied = PutOnClipboard(window, pending->text);
  if (copied == Copied::kBusy && --pending->retriesLeft > 0) return;
  KillTimer(window, kRetryTimer);
  Program& program = *pending->program;
  pending.reset();
  // After the timer is gone: the box's own message loop would run it again.
  if (copied != Copied::kYes) TellNotCopied(program);
}

}  // namespace

void AddDiagnosisMenuItem(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCopyDiagnosisCommand, WideFromText(kMenuText).c_str());
}

void CopyDiagnosis(HWND window, Program& program, std::uint32_t followed) {
  const LocalTimeOf localTime = LocalTimeOfSystemTime;
  Diagnosis diagnosis;
  diagnosis.version = TARNWICK_VERSION_TEXT;
  diagnosis.taken = localTime(SystemTimeNow());
  diagnosis.windows = WindowsNow(program);
  diagnosis.clients = DiagnoseClients(
      LookAtClients(program.sources(), program.services.GetControlUtf8(Control::编辑框_路径)),
      localTime);
  diagnosis.followed = followed;
  diagnosis.requests = DiagnoseRequests(program.requestLog.LastOfEach(), localTime);
  // Lines end as Windows' text does, so that every editor shows them apart.
  std::string text;
  for (const char c : DiagnosisText(diagnosis)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  std::u16string utf16 = ToUtf16(text);
  switch (PutOnClipboard(window, utf16)) {
    case Copied::kYes:
      pending.reset();
      return;
    case Copied::kFailed:
      pending.reset();
      TellNotCopied(program);
      return;
    case Copied::kBusy:
      break;
  }
  if (!SetTimer(window, kRetryTimer, kRetryMilliseconds, RetryCopy)) {
    pending.reset();
    TellNotCopied(program);
    return;
  }
  pending = PendingCopy{window, &program, std::move(utf16), kRetries};
}

}  // namespace tarnwick
