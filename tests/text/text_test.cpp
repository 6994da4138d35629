#include "text/text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(FindText, Basics) {
  EXPECT_EQ(FindText("a:b", ":"), 2);
  EXPECT_EQ(FindText("a:b", ":", 3), -1);
  EXPECT_EQ(FindText("\xB0\x3A", ":"), -1);
}

}  // namespace
}  // namespace tarnwick
