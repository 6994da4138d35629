// What every handler of the main window works with: the window's services, the system's
// process table, files, the browse dialog, the client's state and the request worker. One
// Program lives for the whole run, so a request on the worker may keep a reference to it.
#pragma once

#include <functional>
#include <vector>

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
// The follower, to the clicks: the client a click loaded, or one chosen from 获取's menu, is
// followed from now on.
class ClientChooser {
 public:
  virtual ~ClientChooser() = default;
  // On the window's thread. The choice is kept until `client` ends, whether or not it has its
  // pair yet; a client with a pair has its session from now on. True when another session
  // than the one before began: its player is read then.
  virtual bool Choose(const FoundClient& client) = 0;
  // The followed client's session, while its pair needs no look to be sure of: the system
  // tells of its exit, of its lockfile's changes and of the end of the UI process the pair
  // came from, and none of these has come since. Null otherwise.
  virtual const FoundClient* KnownClient() const = 0;
};

// What follows a client beyond finding it: the session that holds its requests, its event
// stream, its player, its lobby and the labels' state. The follower begins and ends sessions;
// the application owns them.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  // On the window's thread: `client`, which has a pair, is followed from now on, and its
  // player is read. The session before, if any, has ended.
  virtual void BeginSession(const FoundClient& client) = 0;
  // Its work ends with it: its requests' answers and its events have nowhere to go, and the
  // labels and 创建状态 show their start texts.
  virtual void EndSession() = 0;
  // A click loaded the followed client again: its player is read again.
  virtual void ReadPlayerAgain() = 0;
  // The UI process whose line gave the followed client's pair, the client's window, has ended
  // while the client runs on (`closed`): its API may still answer that pair, but a new one is
  // not known until the window opens again. Or a new window has given the same pair again.
  virtual void WindowClosed(bool closed) = 0;
};

// Reads the players of clients other than the one followed, for 获取's menu of several.
class PlayerReader {
 public:
  virtual ~PlayerReader() = default;
  // Off the window's thread and once per client: each player read goes to the client
  // state's RememberPlayer. Never ends or delays the followed client's requests.
  virtual void ReadPlayers(std::vector<ClientCredentials> clients) = 0;
};

// What gives a client's pair: the processes, their files and the UI processes' lines.
struct ClientSources {
  ProcessTable& processes;
  FileReader& files;
  UiProcesses& uiProcesses;
};

struct Program {
  WindowServices& services;
  ProcessTable& processes;
  FileReader& files;
  FolderBrowser& browser;
  ClientState& state;
  // Where the requests to the client run, away from the window's thread.
  RequestQueue& requests;
  ScriptPlatform* scripts = &SystemScriptPlatform();
  // Set by the application; may stay null.
  SessionHost* sessions = nullptr;
  // Set by the application to the follower; may stay null.
  ClientChooser* chooser = nullptr;
  // Set by the application; may stay null.
  PlayerReader* players = nullptr;
  // The client's UI processes, whose command lines name the port and password where the
  // client writes no lockfile.
  UiProcesses uiProcesses{};
  // How the last request of each kind to the client ended, for the diagnosis.
  RequestLog requestLog{};

  ClientSources sources() { return {processes, files, uiProcesses}; }
};

}  // namespace tarnwick
