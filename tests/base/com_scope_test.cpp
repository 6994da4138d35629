/*
 * Checks that a scope's ending callback runs once however the scope is moved, and that beginning
 * COM or OLE gives a held scope only on Windows.
 */
#include "base/com_scope.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ComScope, EndsItsUseOnceWhicheverScopeHoldsIt) {
  int ended = 0;
  {
    ComScope first([&] { ++ended; });
    ComScope moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(moved);
    ComScope second([&] { ended += 10; });
    // The use second held ends here and adds 10; the callback moved in adds its 1 at the closing
    // brace, making 11.
    second = std::move(moved);
    EXPECT_EQ(ended, 10) << "the use a scope held ends when another is moved into it";
  }
  EXPECT_EQ(ended, 11);
}

TEST(ComScope, BeginsOnlyWhereThereIsAComponentSystem) {
#ifdef _WIN32
  constexpr bool kComponents = true;
#else
  constexpr bool kComponents = false;
#endif
  // Once, and again inside: the system counts every use that begins.
  const ComScope ole = BeginOle();
  const ComScope com = BeginCom();
  EXPECT_EQ(static_cast<bool>(ole), kComponents);
  EXPECT_EQ(static_cast<bool>(com), kComponents);
}

}  // namespace
}  // namespace tarnwick
