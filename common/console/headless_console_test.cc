#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

#include "common/console/console.h"
#include "common/console/headless_console.h"

namespace yakka {
namespace {

// The console takes over the process's signals; the test runner gets its
// own back afterwards.
class SignalsSaved {
 public:
  SignalsSaved() {
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &saved_[static_cast<size_t>(sig)]);
  }
  ~SignalsSaved() {
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &saved_[static_cast<size_t>(sig)], nullptr);
  }

 private:
  std::array<struct sigaction, NSIG> saved_{};
};

TEST(HeadlessConsole, KeepsTheBufferAndGivesNoKeys) {
  SignalsSaved signals;
  auto console = OpenHeadlessConsole();
  console->write("\x1b[2;3H\x1b[1;31mHi");
  console->present();
  EXPECT_EQ(console->screen().at(2, 3), (Cell{'H', 0x0C}));
  EXPECT_EQ(console->read_key(), std::nullopt);
  EXPECT_EQ(console->input_fd(), -1);
  EXPECT_EQ(console->key_timeout_ms(), -1);
  EXPECT_EQ(console->tty_fd(), -1);
  EXPECT_FALSE(console->monochrome());
  console->suspend();
  console->resume();
  console->close("");
  console->close("");
}

// Off the caller's terminal: no key, and the programs it runs get
// /dev/null, never the door's standard input and output.
TEST(HeadlessConsole, OffTheTerminalProgramsGetNullAndNoFarewellIsWritten) {
  SignalsSaved signals;
  auto console = OpenConsoleOffTerminal();
  EXPECT_EQ(console->read_key(), std::nullopt);
  EXPECT_EQ(console->tty_fd(), -1);
  struct stat program {}, null {};
  ASSERT_EQ(fstat(console->program_terminal(), &program), 0);
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_EQ(program.st_rdev, null.st_rdev);
  EXPECT_EQ(OpenHeadlessConsole()->program_terminal(), -1);

  // Standard error, which is the caller's here, gets nothing at the end.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(err[1], STDERR_FILENO);
  console->close("Carrier lost");
  OpenHeadlessConsole()->close("said");
  dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(err[1]);
  char buf[64];
  const ssize_t n = read(err[0], buf, sizeof buf);
  ::close(err[0]);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), "said\n");
}

}  // namespace
}  // namespace yakka
