#include <signal.h>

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

}  // namespace
}  // namespace yakka
