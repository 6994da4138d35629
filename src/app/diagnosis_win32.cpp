#include "app/diagnosis_win32.h"

#include <cstring>
#include <string>

#include "actions/diagnosis.h"
#include "base/system_function_win32.h"
#include "client/discovery.h"
#include "tarnwick_version.h"
#include "text/codepage.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

constexpr std::string_view kMenuText = "复制诊断信息";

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

class ClipboardScope {
 public:
  explicit ClipboardScope(HWND owner) {
    // Another program may hold the clipboard for a moment.
    for (int attempt = 0; attempt < 5 && !open_; ++attempt) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) Sleep(20);
    }
  }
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

// UTF-16, so that a path in any script stays whole whatever the system's code page.
bool PutOnClipboard(HWND owner, const std::u16string& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return false;
  {
    const GlobalLockScope lock(memory.get());
    if (!lock.data()) return false;
    std::memcpy(lock.data(), text.c_str(), bytes);
  }
  const ClipboardScope clipboard(owner);
  if (!clipboard.open() || !EmptyClipboard()) return false;
  if (!SetClipboardData(CF_UNICODETEXT, memory.get())) return false;
  // The clipboard owns it now.
  static_cast<void>(memory.release());
  return true;
}

}  // namespace

void AddDiagnosisMenuItem(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCopyDiagnosisCommand, WideFromText(kMenuText).c_str());
}

bool CopyDiagnosis(HWND window, Program& program, std::uint32_t followed) {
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
  return PutOnClipboard(window, ToUtf16(text));
}

}  // namespace tarnwick
