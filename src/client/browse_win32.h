// The shell's browse dialog.
#pragma once

#include "client/client_state.h"
#include "client/folder_browser.h"

namespace tarnwick {

// The dialog's flags for the request's options.
unsigned BrowseFlags(const BrowseRequest& request);

// Stores the request's initial path in `state`, where the dialog's callback finds it.
std::string BrowseForPath(ClientState& state, const BrowseRequest& request);

class ShellFolderBrowser final : public FolderBrowser {
 public:
  explicit ShellFolderBrowser(ClientState& state) : state_(state) {}
  std::string BrowseForPath(const BrowseRequest& request) override;

 private:
  ClientState& state_;
};

}  // namespace tarnwick
