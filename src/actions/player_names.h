// Reads the players of the clients 获取's menu offers, beside the followed client's requests.
#pragma once

#include <mutex>
#include <vector>

#include "client/program.h"
#include "web/request_worker.h"

namespace tarnwick {

class PlayerNames final : public PlayerReader {
 public:
  // `queue` must be another than the program's: there a new session would end the followed
  // client's requests.
  PlayerNames(Program& program, RequestQueue& queue,
              RequestObjectFactory createObject = CreateRequestObject);
  void ReadPlayers(std::vector<ClientCredentials> clients) override;
  // A client is asked once; the last this many are remembered.
  static constexpr std::size_t kAskedKept = 16;

 private:
  Program& program_;
  RequestObjectFactory createObject_;
  std::mutex mutex_;
  std::vector<ClientCredentials> asked_;
  RequestQueue& queue_;
};

}  // namespace tarnwick
