// The shell's browse dialog.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include "client/client_state.h"
#include "client/folder_browser.h"

namespace tarnwick {

// The dialog's flags for the request's options.
unsigned BrowseFlags(const BrowseRequest& request);

// The two shell calls a pick goes through: the dialog, which gives the chosen item, and the
// item's file-system path. Tests put stand-ins in their place.
struct BrowseShell {
  PIDLIST_ABSOLUTE(WINAPI* showDialog)(LPBROWSEINFOW) = SHBrowseForFolderW;
  BOOL(WINAPI* pathOfItem)(PCIDLIST_ABSOLUTE, PWSTR, DWORD, GPFIDL_FLAGS) = SHGetPathFromIDListEx;
};

// Stores the request's initial path in `state`, where the dialog's callback finds it.
std::string BrowseForPath(ClientState& state, const BrowseRequest& request,
                          const BrowseShell& shell = {});

class ShellFolderBrowser final : public FolderBrowser {
 public:
  explicit ShellFolderBrowser(ClientState& state, BrowseShell shell = {})
      : state_(state), shell_(shell) {}
  std::string BrowseForPath(const BrowseRequest& request) override;

 private:
  ClientState& state_;
  BrowseShell shell_;
};

}  // namespace tarnwick
