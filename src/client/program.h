// What every handler of the main window works with: the window's services, the system's
// process table, files, the browse dialog, the client's state and the request worker. One
// Program lives for the whole run, so a request on the worker may keep a reference to it.
#pragma once

#include <functional>
#include <vector>

#include "client/client_follower.h"
#include "client/client_state.h"
#include "client/folder_browser.h"
#include "client/process_table.h"
#include "client/small_file.h"
#include "client/ui_processes.h"
#include "client/window_services.h"
#include "json/script_engine.h"
#include "text/text.h"
#include "web/request_log.h"
#include "web/request_worker.h"

namespace tarnwick {

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file when it holds at most `maxBytes`, read without denying others access.
  virtual SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) = 0;
  // See WatchFile (small_file.h); null when the file's folder cannot be watched.
  virtual std::unique_ptr<FileWatch> WatchFile(std::string_view /*utf8Path*/,
                                               std::function<void()> /*onChange*/) {
    return nullptr;
  }
};

class SystemFileReader final : public FileReader {
 public:
  SmallFile ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) override;
  std::unique_ptr<FileWatch> WatchFile(std::string_view utf8Path,
                                       std::function<void()> onChange) override;
};

struct FoundClient;
// What the program follows: told when a click has loaded a client, which is then the one the
// labels, the event stream and the lobby buttons belong to.
class ClientChooser {
 public:
  virtual ~ClientChooser() = default;
  // On the window's thread, with a client that has a pair. True when another client than the
  // one followed is followed from now on: its labels show their start texts until its profile
  // has been read.
  virtual bool Choose(const FoundClient& client) = 0;
};

// Reads the players of clients other than the one followed, for 获取's menu of several.
class PlayerReader {
 public:
  virtual ~PlayerReader() = default;
  // Off the window's thread and once per client: each player read goes to the client
  // state's RememberPlayer. Never ends or delays the followed client's requests.
  virtual void ReadPlayers(std::vector<ClientCredentials> clients) = 0;
};

struct Program;
// Hands the fetch, with its own copy of the credentials, to the request worker; `done`, when
// there is one, runs on the worker once the reply is in or the fetch has been given up.
using ProfileFetch = void (*)(Program& program, ClientCredentials credentials,
                              std::function<void()> done);

struct Program {
  WindowServices& services;
  ProcessTable& processes;
  FileReader& files;
  FolderBrowser& browser;
  ClientState& state;
  // Where the requests to the client run, away from the window's thread.
  RequestQueue& requests;
  // Set by the application; kept as a pointer so the client does not depend on the actions.
  ProfileFetch fetchPlayerProfile = nullptr;
  ScriptPlatform* scripts = &SystemScriptPlatform();
  // Set by the application when it follows the client's events; may stay null.
  ClientFollower* follower = nullptr;
  // Set by the application to the watch that follows the client; may stay null.
  ClientChooser* chooser = nullptr;
  // Set by the application; may stay null.
  PlayerReader* players = nullptr;
  // The client's UI processes, whose command lines name the port and password where the
  // client writes no lockfile.
  UiProcesses uiProcesses{};
  // How the last request of each kind to the client ended, for the diagnosis.
  RequestLog requestLog{};
};

}  // namespace tarnwick
