// What every handler of the main window works with: the window's services, the system's
// process table, files, the browse dialog and the client's state. One Program lives for
// the whole run, so a profile thread may keep a reference to it.
#pragma once

#include "client/client_state.h"
#include "client/folder_browser.h"
#include "client/process_table.h"
#include "client/window_services.h"
#include "json/script_engine.h"
#include "text/text.h"
#include "web/web_request.h"

namespace tarnwick {

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file, read without denying others access; empty when it cannot be read.
  virtual Text ReadFileText(const Text& path) = 0;
};

// Reads through the text model's ReadFileText.
class SystemFileReader final : public FileReader {
 public:
  Text ReadFileText(const Text& path) override;
};

struct Program;
// Runs on a profile thread with its own copy of the credentials.
using ProfileFetch = void (*)(Program& program, ClientCredentials credentials);

struct Program {
  WindowServices& services;
  ProcessTable& processes;
  FileReader& files;
  FolderBrowser& browser;
  ClientState& state;
  // Set by the application; kept as a pointer so the client does not depend on the actions.
  ProfileFetch fetchPlayerProfile = nullptr;
  // The platform's request object and script engine when left empty; tests set fakes.
  RequestObjectFactory createRequestObject{};
  ScriptPlatform* scripts = nullptr;
};

}  // namespace tarnwick
