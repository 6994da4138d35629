#include "client/credentials.h"

#include <algorithm>

#include "text/menu_text.h"

namespace tarnwick {

SmallFile SystemFileReader::ReadSmallFile(std::string_view utf8Path, std::size_t maxBytes) {
  return tarnwick::ReadSmallFile(utf8Path, maxBytes);
}

std::unique_ptr<FileWatch> SystemFileReader::WatchFile(std::string_view utf8Path,
                                                       std::function<void()> onChange) {
  return tarnwick::WatchFile(utf8Path, std::move(onChange));
}

namespace {

// A player's name has at most 16 characters and a tag; a folder may be any length.
constexpr std::size_t kMaxClientItemCharacters = 80;

// Takes `client`'s pair as the click's: the client the tool is for from now on, its player
// read when `fetch` or when it is another client than the one followed. Without its pair, the
// choice is kept until the client gives one.
std::optional<ClientCredentials> Load(Program& program, const FoundClient& client, bool fetch) {
  const bool another = program.chooser && program.chooser->Choose(client);
  if (!client.Ready()) {
    TellWhyNoPair(program, client, true);
    return std::nullopt;
  }
  if (fetch && !another && program.sessions) program.sessions->ReadPlayerAgain();
  return client.credentials;
}

std::optional<ClientCredentials> LoadAtPathBox(Program& program, bool fetch) {
  const std::string exePath = program.services.GetControlUtf8(Control::编辑框_路径);
  // For a lobby button, the followed client, while the system tells of every change to its
  // pair, is taken as it is: the click asks nothing of the process list, and its request goes
  // out at once. 初始化 (`fetch`) is the player's word to read the client again, and does.
  if (const FoundClient* known =
          program.chooser && !fetch ? program.chooser->KnownClient() : nullptr;
      known && SamePath(known->lockfilePath, LockfilePathFor(exePath)))
    return Load(program, *known, fetch);
  if (!program.processes.ProcessExists(kClientExeName)) {
    TellClientNotRunning(program);
    return std::nullopt;
  }
  const ClientsNow now = LookAtClients(program.sources(), exePath);
  const FoundClient* client = ClientAtPath(now, exePath);
  if (!client) {
    // The box names no running client: no lockfile of one lies where it points.
    TellLockfileUnreadable(program);
    return std::nullopt;
  }
  // The followed client whose window has closed names its pair nowhere now (no lockfile, no UI
  // process), and its API still answers the one its UI process gave.
  if (const FoundClient* known = program.chooser ? program.chooser->KnownClient() : nullptr;
      known && known->process == client->process && known->source == PairSource::kCommandLine &&
      client->noPair == NoPair::kStarting)
    return Load(program, *known, fetch);
  return Load(program, *client, fetch);
}

// The text of `client`'s item in 获取's menu: its player where the tool has read it, else its
// folder (UTF-8, whole in any script).
std::string MenuItemOf(Program& program, const FoundClient& client) {
  if (client.Ready()) {
    std::string name = program.state.PlayerOf(*client.credentials);
    if (!name.empty()) return name;
  }
  const std::string_view folder = FolderOf(client.lockfilePath);
  return std::string(folder.empty() ? std::string_view(client.lockfilePath) : folder);
}

// An item of 获取's menu: a name or a folder, shown literally and no wider than a menu should be.
std::string MenuItemFor(Program& program, const FoundClient& client) {
  return MenuItemText(MenuItemOf(program, client), kMaxClientItemCharacters);
}

}  // namespace

std::optional<ClientCredentials> ReadClientCredentials(Program& program) {
  return LoadAtPathBox(program, false);
}

std::optional<ClientCredentials> LoadClientCredentials(Program& program) {
  return LoadAtPathBox(program, true);
}

void ShowClientPath(Program& program, const FoundClient& client) {
  // An unreadable path keeps the box's text, beside which its lockfile is looked for; so does
  // a client whose lockfile lies where the box points (another spelling of its folder).
  if (!client.imagePath.empty() && SamePath(client.lockfilePath, LockfilePathFor(client.imagePath)))
    program.services.SetControlUtf8(Control::编辑框_路径, client.imagePath);
}

void LocateClient(Program& program) {
  const ClientsNow now =
      LookAtClients(program.sources(), program.services.GetControlUtf8(Control::编辑框_路径));
  const FoundClient* client = FirstClient(now);
  if (!client) return TellClientNotRunning(program);
  if (now.clients.size() > 1) {
    // Several clients run: the player says which one the tool is for, from a menu in the
    // order they started, which stays as it was while they run. Those whose players are not
    // known yet are asked, for the next time the menu opens.
    std::vector<const FoundClient*> offered;
    for (const FoundClient& each : now.clients) offered.push_back(&each);
    std::stable_sort(offered.begin(), offered.end(), [](const auto* a, const auto* b) {
      return a->process.startTime < b->process.startTime;
    });
    std::vector<std::string> items;
    std::vector<ClientCredentials> unknown;
    items.reserve(offered.size());
    for (const FoundClient* each : offered) {
      items.push_back(MenuItemFor(program, *each));
      if (each->Ready() && program.state.PlayerOf(*each->credentials).empty())
        unknown.push_back(*each->credentials);
    }
    if (program.players && !unknown.empty()) program.players->ReadPlayers(std::move(unknown));
    const int chosen = program.services.ShowPopupMenu(Control::按钮_获取路径, items, false);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= offered.size()) return;
    client = offered[static_cast<std::size_t>(chosen)];
  }
  ShowClientPath(program, *client);
  Load(program, *client, true);
}

}  // namespace tarnwick
