#include "client/client_state.h"

#include <utility>

namespace tarnwick {

bool ClientState::FirstElevationQuestion(std::uint32_t processId) {
  // Check and store share one lock, so two threads with the same id cannot both get true.
  std::lock_guard lock(mutex_);
  if (askedElevationFor_ == processId) return false;
  askedElevationFor_ = processId;
  return true;
}

void ClientState::RememberPlayer(const ClientCredentials& credentials, std::string name) {
  std::lock_guard lock(mutex_);
  // The older entry for this pair goes first, so a repeated pair moves to the back; a 17th pair
  // drops the front one.
  std::erase_if(players_, [&](const auto& player) { return player.first == credentials; });
  players_.emplace_back(credentials, std::move(name));
  if (players_.size() > kPlayersKept) players_.pop_front();
}

std::string ClientState::PlayerOf(const ClientCredentials& credentials) const {
  std::lock_guard lock(mutex_);
  for (const auto& [client, name] : players_)
    if (client == credentials) return name;
  return {};
}

Text ClientState::BrowseInitialPath() const {
  std::lock_guard lock(mutex_);
  return browseInitialPath_;
}

void ClientState::SetBrowseInitialPath(Text path) {
  std::lock_guard lock(mutex_);
  browseInitialPath_ = std::move(path);
}

void ClientState::Release() {
  std::lock_guard lock(mutex_);
  players_.clear();
  Text().swap(browseInitialPath_);
}

void ReleaseClientState(ClientState& state) {
  state.Release();
}

}  // namespace tarnwick
