/*
 * Steps through the light chase past its wrap and checks that Insert never changes.
 */
#include "door/paging/lock_lights.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(LockLights, ChaseRunsNumCapsScrollAndKeepsInsert) {
  // All four start on, so a light that should go out is seen going out.
  const LockStates kept{true, true, true, true};
  int pattern = kFirstChasePattern;
  // The fields are Insert, Caps, Num and Scroll, in that order.
  const LockStates expected[] = {
      {true, false, true, false},  // Num
      {true, true, false, false},  // Caps
      {true, false, false, true},  // Scroll
      {true, false, true, false},  // Num again
  };
  for (const LockStates& want : expected) {
    EXPECT_EQ(ChaseLights(kept, pattern), want) << "pattern " << pattern;
    pattern = NextChasePattern(pattern);
  }
  EXPECT_EQ(LightsOff(kept), (LockStates{true, false, false, false}));
}

}  // namespace
}  // namespace yakka
