/*
 * Pins down which words are split into name and value, and which command lines are answered on the
 * spot.
 */
#include "common/command_line_options.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

using Words = std::vector<std::string>;

TEST(SplitOptionValues, SplitsOnlyNamedOptionsBeforeTheOperands) {
  const struct {
    const char* name;
    Words args;
    bool options_first;
    Words split;
  } cases[] = {
      {"named option", {"--log=/var/log/x", "--new"}, false, {"--log", "/var/log/x", "--new"}},
      {"empty value stays a value", {"--to="}, false, {"--to", ""}},
      {"only the first = splits", {"--to=a=b"}, false, {"--to", "a=b"}},
      {"an option without a value stays whole", {"--stdio=yes"}, false, {"--stdio=yes"}},
      {"a prefix of a name is not the name", {"--lo=x"}, false, {"--lo=x"}},
      {"after -- nothing splits", {"--", "--log=x"}, false, {"--", "--log=x"}},
      {"the door's arguments stay the door's", {"--line=fd:3", "DOOR32.SYS", "--line=x"}, true,
       {"--line", "fd:3", "DOOR32.SYS", "--line=x"}},
      {"options anywhere when not options first", {"list", "--board=3"}, false, {"list", "--board", "3"}},
  };
  // All rows share these four names, so "--stdio=yes" stays whole because --stdio is not among
  // them. The trace tells which row failed, since EXPECT_EQ lets the loop go on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitOptionValues(c.args, {"--log", "--to", "--line", "--board"}, c.options_first), c.split);
  }
}

TEST(AnswerHelpOrVersion, AnswersOnlyALoneHelpOrVersion) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(AnswerHelpOrVersion({"--help"}, "yakka", "usage: yakka [/F]\n"));
  EXPECT_TRUE(AnswerHelpOrVersion({"--version"}, "yakka", "unused"));
  // Both answers land in one capture, in call order. The version part is built with VersionLine,
  // so a new version number does not break the test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: yakka [/F]\n" + VersionLine("yakka"));
  // Anything else is the program's own command line, as it always was.
  testing::internal::CaptureStdout();
  // No word, another option, a second word, other case and leading text are each refused, since
  // the one word must match exactly.
  for (const Words& other : {Words{}, Words{"/F"}, Words{"--help", "/F"}, Words{"--HELP"}, Words{"x--help"}})
    EXPECT_FALSE(AnswerHelpOrVersion(other, "yakka", "usage\n"));
  // The return value alone would not show text written before a refusal.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace yakka
