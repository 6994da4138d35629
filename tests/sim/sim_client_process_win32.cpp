// The game client's process for the simulated client: it tells its process ID on its output
// and lives until its input closes, so it never outlives the simulator that started it.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
  std::fflush(stdout);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  return 0;
}
