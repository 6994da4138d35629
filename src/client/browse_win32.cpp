#include "client/browse_win32.h"

#include <string>
#include <string_view>

#include "base/com_scope.h"
#include "base/unique_com_win32.h"
#include "text/wide_win32.h"

namespace tarnwick {

namespace {

// The longest path the system's functions take, in characters, without its terminator.
constexpr std::size_t kLongestPath = 32767;

int CALLBACK SelectInitialPath(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* state = reinterpret_cast<const ClientState*>(data);
    const std::wstring path = WideFromText(state->BrowseInitialPath());
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
  }
  return 1;
}

}  // namespace

unsigned BrowseFlags(const BrowseRequest& request) {
  return (request.editBox ? BIF_EDITBOX : 0) | (request.newStyle ? BIF_NEWDIALOGSTYLE : 0) |
         (request.includeFiles ? BIF_BROWSEINCLUDEFILES : 0);
}

std::string BrowseForPath(ClientState& state, const BrowseRequest& request,
                          const BrowseShell& shell) {
  state.SetBrowseInitialPath(request.initialPath);
  const std::wstring title = WideFromText(request.title);
  BROWSEINFOW info{};
  info.hwndOwner = static_cast<HWND>(request.ownerWindow);
  info.lpszTitle = title.c_str();
  info.ulFlags = BrowseFlags(request);
  info.lpfn = SelectInitialPath;
  info.lParam = reinterpret_cast<LPARAM>(&state);
  // The dialog's new style needs OLE on this thread; begun for the dialog alone, as the
  // libraries it loads serve this click and no other.
  const ComScope ole = BeginOle();
  UniqueTaskMemory<PIDLIST_ABSOLUTE> chosen(shell.showDialog(&info));
  if (!chosen) return {};
  // Room for the longest path Windows has, not MAX_PATH: a client in a deep folder is picked
  // too, and the shell gives nothing at all when the buffer is short.
  std::wstring path(kLongestPath + 1, L'\0');
  if (!shell.pathOfItem(chosen.get(), path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
    return {};
  // Trimmed as the text model trims: the space and the full-width space.
  const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\u3000'; };
  std::wstring_view chosenPath(path.c_str());
  while (!chosenPath.empty() && isSpace(chosenPath.front())) chosenPath.remove_prefix(1);
  while (!chosenPath.empty() && isSpace(chosenPath.back())) chosenPath.remove_suffix(1);
  return Utf8FromWide(chosenPath);
}

std::string ShellFolderBrowser::BrowseForPath(const BrowseRequest& request) {
  return tarnwick::BrowseForPath(state_, request, shell_);
}

}  // namespace tarnwick
