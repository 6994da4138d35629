#include "client/browse_win32.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(BrowseFlags, EachOption) {
  struct {
    bool includeFiles, editBox, newStyle;
    unsigned flags;
  } const cases[] = {
      {false, false, true, 0x40},
      {true, true, false, 0x4010},
      {false, true, true, 0x50},
  };
  for (const auto& c : cases) {
    BrowseRequest request;
    request.includeFiles = c.includeFiles;
    request.editBox = c.editBox;
    request.newStyle = c.newStyle;
    EXPECT_EQ(BrowseFlags(request), c.flags);
  }
}

}  // namespace
}  // namespace tarnwick
