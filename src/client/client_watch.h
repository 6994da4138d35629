// Follows the game client after start-up, without a click and without a message: a client
// that starts is found and its credentials and profile are loaded; a client that ends puts
// the profile labels back to their start texts.
#pragma once

#include <cstdint>
#include <memory>

#include "client/program.h"

namespace tarnwick {

class ClientWatch {
 public:
  explicit ClientWatch(Program& program) : program_(program) {}
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  // Once a second, on the window's thread. The process table is read only while no client
  // is followed, or while the followed one cannot be waited on.
  void Tick();
  // On the window's thread, when the process `processId` has ended.
  void OnClientExited(std::uint32_t processId);

 private:
  bool LoadQuietly();
  void ClientEnded();

  Program& program_;
  std::uint32_t followed_ = 0;
  std::unique_ptr<ExitWatch> exitWatch_;
  bool loaded_ = false;
};

}  // namespace tarnwick
