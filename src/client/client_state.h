// The process-wide values of the client: what the tool remembers of the clients it has seen, and
// the folder the browse dialog opens at. The followed client's pair is its session's.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "text/text.h"

namespace tarnwick {

struct ClientCredentials {
  Text clientPort;
  Text clientPassword;
  bool operator==(const ClientCredentials&) const = default;
};

class ClientState {
 public:
  // True the first time for each client process: whether to start again as administrator
  // is asked once per client.
  bool FirstElevationQuestion(std::uint32_t processId);
  // The player of the client with `credentials` as its profile last named them (UTF-8), for
  // 获取's menu of several clients; empty when it has not answered. The last kPlayersKept are
  // kept.
  void RememberPlayer(const ClientCredentials& credentials, std::string name);
  std::string PlayerOf(const ClientCredentials& credentials) const;
  static constexpr std::size_t kPlayersKept = 16;
  Text BrowseInitialPath() const;
  void SetBrowseInitialPath(Text path);
  // Empties the players and the browse path, in that order.
  void Release();

 private:
  mutable std::mutex mutex_;
  Text browseInitialPath_;
  std::uint32_t askedElevationFor_ = 0;
  std::deque<std::pair<ClientCredentials, std::string>> players_;
};

// The exit hook.
void ReleaseClientState(ClientState& state);

}  // namespace tarnwick
