/*
 * Races a reader thread against a writer to check that port and password change together, then
 * checks what a release leaves behind.
 */
#include "client/client_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnwick {
namespace {

TEST(ClientState, ReadersNeverSeeAHalfReplacedPair) {
  ClientState state;
  // Set before the reader starts: an empty pair would not match and would count as torn.
  state.SetCredentials({"0", "pw0"});
  std::atomic<bool> done = false;
  std::atomic<int> torn = 0;
  std::thread reader([&] {
    while (!done) {
      const ClientCredentials pair = state.Credentials();
      // Each password is pw plus its own port, so a port from one write beside a password from
      // another does not match.
      if (ConcatText("pw", pair.clientPort) != pair.clientPassword) ++torn;
    }
  });
  for (int i = 1; i <= 20000; ++i) {
    // Long values so that a torn copy would show as a mismatch, not go unnoticed.
    const Text port = NumberToText(i) + Text(64, 'x');
    state.SetCredentials({port, ConcatText("pw", port)});
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST(ClientState, ReleaseEmptiesEverythingAndMayRunOnAnEmptyState) {
  ClientState state;
  ReleaseClientState(state);
  state.SetCredentials({"1", "2"});
  state.SetBrowseInitialPath("E:\\");
  ReleaseClientState(state);
  EXPECT_EQ(state.Credentials().clientPort, "");
  EXPECT_EQ(state.Credentials().clientPassword, "");
  EXPECT_EQ(state.BrowseInitialPath(), "");
}

}  // namespace
}  // namespace tarnwick
