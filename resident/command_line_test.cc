/*
 * Checks the command tail's parsing and the tick conversion against fixed tables, including the
 * limits of the 16-bit range.
 */
#include "resident/command_line.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

// The action and the number are found independently: "5 /u" removes and still carries 5. "+5"
// falls back to the default because a plus sign is not a digit, so the number ends before it
// starts.
TEST(CommandLineTest, ActionAndDisplayTime) {
  struct Case {
    const char* tail;
    StartupAction action;
    int display_time;
  } cases[] = {
      {"5", StartupAction::kInstall, 5},
      {"", StartupAction::kInstall, 3},
      {"0", StartupAction::kInstall, 3},
      {"X", StartupAction::kInstall, 3},
      {"7X", StartupAction::kInstall, 7},
      {"5.5", StartupAction::kInstall, 5},
      {" \t 12", StartupAction::kInstall, 12},
      {"-4", StartupAction::kInstall, -4},
      {"-", StartupAction::kInstall, 3},
      {"+5", StartupAction::kInstall, 3},
      {"99999999999999999999", StartupAction::kInstall, 32767},
      {"-99999999999999999999", StartupAction::kInstall, -32768},
      {"/u", StartupAction::kRemove, 3},
      {"/U", StartupAction::kRemove, 3},
      {"5 /u", StartupAction::kRemove, 5},
      {"x/Uy", StartupAction::kRemove, 3},
      {"--pop", StartupAction::kPop, 3},
      {"--POP", StartupAction::kPop, 3},
      {"--popup", StartupAction::kInstall, 3},
      {"--pop /U", StartupAction::kRemove, 3},
  };
  for (const Case& c : cases) {
    StartupRequest request = ParseCommandLine(c.tail);
    // The tail is printed in quotes so that an empty or blank one can be seen in a failure.
    EXPECT_EQ(request.action, c.action) << '"' << c.tail << '"';
    EXPECT_EQ(request.display_time, c.display_time) << '"' << c.tail << '"';
  }
}

TEST(CommandLineTest, TicksAreEighteenPerUnitAndClamped) {
  EXPECT_EQ(PopupTicks(5), 90);
  EXPECT_EQ(PopupTicks(3), 54);
  EXPECT_EQ(PopupTicks(-4), 0);
  // The clamp comes before the multiplication: 32767 seconds become 3600, which makes 64800 ticks.
  EXPECT_EQ(PopupTicks(32767), kMaxDisplayTime * 18);
}

}  // namespace
}  // namespace yakka
