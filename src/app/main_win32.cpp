#include <windows.h>

#include "actions/actions.h"
#include "actions/live_client.h"
#include "app/main_window_win32.h"
#include "base/com_scope.h"
#include "client/browse_win32.h"
#include "client/process_table_win32.h"

namespace tarnwick {

int StartProgram(HINSTANCE instance) {
  // The browse dialog's new style runs on this thread and needs OLE.
  const ComScope ole = BeginOle();
  ClientState state;
  ToolhelpProcessTable processes;
  SystemFileReader files;
  ShellFolderBrowser browser(state);
  MainWindow window(instance);
  RequestWorker requests;
  Program program{window, processes, files, browser, state, requests, FetchPlayerProfile};
  LiveClient live(program);
  program.follower = &live;

  const bool created = window.Create(program);
  if (created) window.RunMessageLoop();
  ReleaseClientState(state);
  // A request may still run on the worker and hold references into this frame: end the
  // process here, without waiting for it, rather than unwind under it.
  ExitProcess(created ? 0 : 1);
}

}  // namespace tarnwick

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return tarnwick::StartProgram(instance);
}
