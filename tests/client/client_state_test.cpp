#include "client/client_state.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ClientState, ReleaseEmptiesEverythingAndMayRunOnAnEmptyState) {
  ClientState state;
  ReleaseClientState(state);
  state.RememberPlayer({"1", "2"}, "Ann");
  state.SetBrowseInitialPath("E:\\");
  ReleaseClientState(state);
  EXPECT_EQ(state.PlayerOf({"1", "2"}), "");
  EXPECT_EQ(state.BrowseInitialPath(), "");
}

}  // namespace
}  // namespace tarnwick
