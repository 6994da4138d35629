#include <windows.h>

#include <ole2.h>

#include "actions/actions.h"
#include "app/main_window_win32.h"
#include "client/browse_win32.h"
#include "client/process_table_win32.h"

namespace tarnwick {

namespace {

class OleScope {
 public:
  OleScope() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;
  ~OleScope() {
    if (initialized_) OleUninitialize();
  }

 private:
  bool initialized_;
};

}  // namespace

int StartProgram(HINSTANCE instance) {
  // The browse dialog's new style runs on this thread and needs OLE.
  OleScope ole;
  ClientState state;
  ToolhelpProcessTable processes;
  SystemFileReader files;
  ShellFolderBrowser browser(state);
  MainWindow window(instance);
  Program program{window, processes, files, browser, state, FetchPlayerProfile};

  const bool created = window.Create(program);
  if (created) window.RunMessageLoop();
  ReleaseClientState(state);
  // Profile fetches may still run and hold references into this frame: end the process
  // here, without waiting for them, rather than unwind under them.
  ExitProcess(created ? 0 : 1);
}

}  // namespace tarnwick

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return tarnwick::StartProgram(instance);
}
