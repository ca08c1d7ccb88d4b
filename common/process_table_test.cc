/*
 * Checks the stat parser on literal lines, broken ones included, and then the real /proc lookup on
 * the test process itself, with getpid and getppid as the reference.
 */
#include "common/process_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace yakka {
namespace {

TEST(ProcessTable, ParentFromStatLines) {
  const struct {
    std::string stat;
    std::optional<int> parent;
  } cases[] = {
      {"21906 (sleep) S 21905 21906 21906 0 -1", 21905},
      {"7 (tmux: server) S 1 7 7 0 -1", 1},
      {"9 (a) S 3 (x) R 4) S 42 9 9 0", 42},  // a name with ") S 3 (" inside
      {"5 (x) S 12", 12},
      {"5 (x) S -", std::nullopt},
      {"5 (x) S 12x", std::nullopt},
      {"5 (x)", std::nullopt},
      {"no parentheses", std::nullopt},
      {"", std::nullopt},
  };
  // The line is streamed into the failure message, as the loop would not show which case failed.
  for (const auto& c : cases) EXPECT_EQ(ParentFromStat(c.stat), c.parent) << c.stat;
}

TEST(ProcessTable, ReadsThisProcessFromProc) {
  const ProcProcessTable table;
  const std::optional<ProcessEntry> self = table.find(getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->parent, getppid());
  // The kernel keeps 15 bytes of the program's file name.
  const std::string program = self->argv0.substr(self->argv0.rfind('/') + 1);
  // The name has 18 characters, so the kernel's copy is "yakka_common_te".
  EXPECT_EQ(self->name, program.substr(0, 15));
  EXPECT_EQ(program, "yakka_common_tests");
  // Numbers below 1 are refused before /proc is touched.
  EXPECT_FALSE(table.find(0));
  EXPECT_FALSE(table.find(-1));
}

}  // namespace
}  // namespace yakka
