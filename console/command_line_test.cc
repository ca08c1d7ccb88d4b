/*
 * Runs the parser over two tables, one of lines it must accept and one of lines it must refuse.
 * The error text is checked in both, since it alone tells help that was asked for from a mistake.
 */
#include "console/command_line.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

using Action = ConsoleRequest::Action;

TEST(ConsoleCommandLine, ActionsAndNodes) {
  const struct {
    std::vector<std::string> args;
    Action action;
    int node;
    bool watch;
  } cases[] = {
      {{}, Action::kList, 0, false},
      {{"2"}, Action::kAttach, 2, false},
      {{"--watch", "65535"}, Action::kAttach, 65535, true},
      {{"7", "--watch"}, Action::kAttach, 7, true},
      {{"--wait"}, Action::kWait, 0, false},
      {{"--help"}, Action::kHelp, 0, false},
      {{"--version"}, Action::kVersion, 0, false},
      {{"--watch", "--", "3"}, Action::kAttach, 3, true},
  };
  for (const auto& c : cases) {
    const ConsoleRequest r = ParseConsoleCommandLine(c.args);
    EXPECT_EQ(r.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(r.node, c.node) << testing::PrintToString(c.args);
    EXPECT_EQ(r.watch, c.watch) << testing::PrintToString(c.args);
    EXPECT_EQ(r.error, "") << testing::PrintToString(c.args);
  }
}

TEST(ConsoleCommandLine, NonsenseIsRefusedWithAReason) {
  // These fail at different points: 0 and 65536 are out of range, 2x has a letter, -1 is taken for
  // an unknown option, and --wait after -- is read as a node text.
  const std::vector<std::string> bad[] = {
      {"0"}, {"65536"}, {"-1"}, {"2x"}, {"1", "2"}, {"--wait", "2"}, {"--watch"}, {"--frobnicate"}, {"--", "--wait"},
  };
  for (const auto& args : bad) {
    const ConsoleRequest r = ParseConsoleCommandLine(args);
    EXPECT_EQ(r.action, Action::kHelp) << testing::PrintToString(args);
    EXPECT_NE(r.error, "") << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace yakka
