// The seven programs' command lines as a sysop meets them: --help and
// --version answer and start nothing, a line a program does not take ends
// with status 2 and its usage, "--name=value" means "--name value".
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "common/version.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

class CommandLinesE2eTest : public ::testing::Test {
 protected:
  // Standard output and standard error apart; no terminal, an empty
  // system directory, a resident viewer's name of the test's own.
  struct Outputs {
    int status;
    std::string out, err;
  };
  Outputs Run(const std::string& program, const std::string& args, const std::string& env = "") {
    const std::string err_file = dir_.file("stderr");
    const CommandResult r = RunCommand("cd " + ShellQuote(dir_.path()) + " && env RA=" + ShellQuote(dir_.path()) +
                                       " YAKKA_RUN=" + ShellQuote(dir_.file("run")) + " YAKKATSR_ID=" + id_ +
                                       " YAKKATSR_KEYBOARD= " + env + " " + YAKKA_BIN_DIR + "/" + program + " " +
                                       args + " </dev/null 2>" + ShellQuote(err_file));
    return {r.status, r.out, dir_.read("stderr")};
  }
  TempDir dir_;
  const std::string id_ = "yakka-cli-test-" + std::to_string(getpid());
};

constexpr const char* kPrograms[] = {"yakka", "yakkacfg", "yakkatsr", "yakkadrop", "yakkacon", "yakkaweb", "yakkamsg"};

TEST_F(CommandLinesE2eTest, HelpAndVersionAnswerAndStartNothing) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const Outputs help = Run(program, "--help");
    EXPECT_EQ(help.status, 0);
    const std::string first_word = std::string("usage: ") + program;
    EXPECT_EQ(help.out.rfind(first_word, 0), 0u) << help.out;
    EXPECT_NE(std::string(" \n").find(help.out[first_word.size()]), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const Outputs version = Run(program, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(program) + " V" YAKKA_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
  // Neither the door nor anything of it ran: no log, no work files, no
  // socket; and no resident copy stayed behind.
  for (const char* left : {"YAKKA.LOG", "EXITINFO.BBS", "run"}) EXPECT_FALSE(dir_.exists(left)) << left;
  const Outputs pop = Run("yakkatsr", "--pop");
  EXPECT_EQ(pop.status, 1);
  EXPECT_NE(pop.out.find("not installed"), std::string::npos) << pop.out;
}

TEST_F(CommandLinesE2eTest, UsageErrorsEndWithStatusTwoAndOptionValuesTakeEitherForm) {
  const struct {
    const char* program;
    const char* args;
    std::string complaint;  // the first line on standard error; the usage follows
  } cases[] = {
      {"yakkadrop", "--frob", "yakkadrop: unknown option --frob"},
      {"yakkacon", "--frob", "yakkacon: unknown option --frob"},
      {"yakkaweb", "--frob", "yakkaweb: unknown option --frob"},
      {"yakkamsg", "--frob", "yakkamsg: unknown option --frob"},
      // The value after "=" is the option's: each parser judges it.
      {"yakkacon", "--watch=x1", "yakkacon: not a node number: x1"},
      {"yakkaweb", "--listen=127.0.0.1:x", "yakkaweb: Not an address and port: 127.0.0.1:x"},
      {"yakkaweb", "--listen", "yakkaweb: --listen needs a value"},
      {"yakkamsg", "list --board=0", "yakkamsg: --board needs a board number from 1 to 255"},
      {"yakkamsg", "--to= list", "yakkamsg: --to needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const Outputs r = Run(c.program, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.complaint + "\nusage: " + c.program + " ", 0), 0u) << r.err;
  }
}

// A run directory the console may not use is a fault it reports as one;
// one that was never made only means no door has run.
TEST_F(CommandLinesE2eTest, ConsoleFailsOnARunDirectoryItRefuses) {
  const Outputs none = Run("yakkacon", "");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out.rfind("No door is running (", 0), 0u) << none.out;
  mkdir(dir_.file("run").c_str(), 0700);
  chmod(dir_.file("run").c_str(), 0777);
  const Outputs refused = Run("yakkacon", "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "No door is running (" + dir_.file("run") + " may be written by anyone).\n");
}

}  // namespace
}  // namespace yakka::test
