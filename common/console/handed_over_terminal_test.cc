#include "common/console/handed_over_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace yakka {
namespace {

// The sysop's side is the pty's slave; the test types on the master.
class HandedOverTerminalTest : public ::testing::Test {
 protected:
  HandedOverTerminalTest() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
  }
  ~HandedOverTerminalTest() override {
    close(slave_);
    close(master_);
  }
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  bool SlaveReadable() {
    pollfd p{slave_, POLLIN, 0};
    return poll(&p, 1, 50) > 0;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(HandedOverTerminalTest, KeyAndItsSequenceAreDroppedModesKept) {
  termios before;
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  Type("\x1bOP");  // F1: one key of three bytes
  WaitKeyOnHandedOverTerminal(slave_);
  termios after;
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_FALSE(SlaveReadable());
}

TEST_F(HandedOverTerminalTest, WritesReachTheTerminal) {
  WriteOnHandedOverTerminal(slave_, "Press a key");
  char got[32] = {};
  pollfd p{master_, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 1000), 0);
  EXPECT_EQ(std::string(got, static_cast<size_t>(read(master_, got, sizeof got))), "Press a key");
}

TEST(HandedOverTerminalNoTtyTest, ReturnsAtOnce) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  WaitKeyOnHandedOverTerminal(pipe_fds[0]);  // no terminal: nothing to wait for
  WaitKeyOnHandedOverTerminal(-1);
  WriteOnHandedOverTerminal(-1, "lost");
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
}  // namespace yakka
