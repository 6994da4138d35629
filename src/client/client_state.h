// The process-wide values of the client: the API's port and password, always replaced and
// read as one pair, and the folder the browse dialog opens at.
#pragma once

#include <cstdint>
#include <mutex>

#include "text/text.h"

namespace tarnwick {

struct ClientCredentials {
  Text clientPort;
  Text clientPassword;
  bool operator==(const ClientCredentials&) const = default;
};

class ClientState {
 public:
  // A copy of the pair as one consistent snapshot, safe from any thread.
  ClientCredentials Credentials() const;
  void SetCredentials(ClientCredentials credentials);
  // Empties the pair: the client it belonged to has ended.
  void ForgetCredentials();
  // True the first time for each client process: whether to start again as administrator
  // is asked once per client.
  bool FirstElevationQuestion(std::uint32_t processId);
  Text BrowseInitialPath() const;
  void SetBrowseInitialPath(Text path);
  // Empties the password, the port and the browse path, in that order.
  void Release();

 private:
  mutable std::mutex mutex_;
  ClientCredentials credentials_;
  Text browseInitialPath_;
  std::uint32_t askedElevationFor_ = 0;
};

// The exit hook.
void ReleaseClientState(ClientState& state);

}  // namespace tarnwick
