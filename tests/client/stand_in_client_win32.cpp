// Stands in for the game client in the Windows tests: it only waits. Given its parent's
// process ID it ends with the parent, so a failed test leaves no client behind.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  constexpr DWORD kLongest = 180000;
  if (argc > 1) {
    const DWORD parentId = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    if (HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, parentId)) {
      WaitForSingleObject(parent, kLongest);
      CloseHandle(parent);
      return 0;
    }
  }
  Sleep(kLongest);
  return 0;
}
