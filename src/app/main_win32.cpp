#include <windows.h>

#include <cstdlib>
#include <exception>

#include "actions/actions.h"
#include "actions/live_client.h"
#include "actions/player_names.h"
#include "app/main_window_win32.h"
#include "client/browse_win32.h"
#include "client/process_table_win32.h"

namespace tarnwick {

int StartProgram(HINSTANCE instance) {
  ClientState state;
  ToolhelpProcessTable processes;
  SystemFileReader files;
  ShellFolderBrowser browser(state);
  MainWindow window(instance);
  RequestWorker requests;
  Program program{window, processes, files, browser, state, requests};
  Sessions sessions(program);
  program.sessions = &sessions;
  LiveClient live(sessions);
  sessions.FollowEventsWith(&live);
  // Threads of their own, started by the first read of another client's player.
  RequestWorker playerRequests;
  PlayerNames players(program, playerRequests);
  program.players = &players;

  const bool created = window.Create(program, sessions);
  if (created) window.RunMessageLoop();
  ReleaseClientState(state);
  // A request may still run on the worker and hold references into this frame: end the
  // process here, without waiting for it, rather than unwind under it.
  ExitProcess(created ? 0 : 1);
}

}  // namespace tarnwick

// An exception that nothing catches ends the program. libstdc++'s own handler for it first
// writes the exception's type to the standard error, which a program without a console shows
// to no one, and its demangler of type names is a sixth of the program (46 KB): this handler
// takes its place and ends the program as it does.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  std::abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return tarnwick::StartProgram(instance);
}
