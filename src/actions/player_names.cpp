#include "actions/player_names.h"

#include <algorithm>

#include "actions/actions.h"
#include "actions/client_api.h"
#include "web/web_request.h"

namespace tarnwick {

PlayerNames::PlayerNames(Program& program, RequestQueue& queue, RequestObjectFactory createObject)
    : program_(program), createObject_(std::move(createObject)), queue_(queue) {}

void PlayerNames::ReadPlayers(std::vector<ClientCredentials> clients) {
  {
    const std::lock_guard lock(mutex_);
    std::erase_if(clients, [&](const ClientCredentials& client) {
      return std::find(asked_.begin(), asked_.end(), client) != asked_.end();
    });
    for (const ClientCredentials& client : clients) asked_.push_back(client);
    if (asked_.size() > kAskedKept)
      asked_.erase(asked_.begin(), asked_.end() - static_cast<std::ptrdiff_t>(kAskedKept));
  }
  if (clients.empty()) return;
  // One task for them all: each a request of its own object, in turn, each within the
  // request's deadline and size bound.
  queue_.Post("players", [this, clients = std::move(clients)](RequestObject*) {
    for (const ClientCredentials& client : clients) {
      const std::shared_ptr<RequestObject> object = createObject_();
      if (!object) continue;
      try {
        const WebResponse response = SendRequest(
            {.url = BuildProfileUrl(client), .headers = BuildProfileHeaders(client)}, *object);
        if (response.status < 200 || response.status >= 300) continue;
        const std::optional<PlayerProfile> profile = ReadPlayerProfile(std::string_view(
            reinterpret_cast<const char*>(response.body.data()), response.body.size()));
        if (profile && !profile->name.empty()) program_.state.RememberPlayer(client, profile->name);
      } catch (...) {
        // Memory ran out on the reply: the menu shows the client's folder.
      }
    }
  });
}

}  // namespace tarnwick
