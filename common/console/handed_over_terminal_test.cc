#include "common/console/handed_over_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/support/fake_clock.h"

namespace yakka {
namespace {

// Waits that pass time on a FakeClock: a poll() returns what the terminal
// has for it at once, else runs the next scripted typing within its time,
// else lets its time pass. The kernel hands bytes typed on the master to
// the slave a moment later: a wait for them is given that moment in real
// time, never the time-out itself.
class FakeWaits : public TerminalWaits {
 public:
  int64_t now_ms() const override { return clock_.monotonic_ms(); }
  int poll(pollfd* fds, nfds_t count, int timeout_ms) const override {
    if (int ready = ::poll(fds, count, 0); ready != 0) return ready;
    const int64_t wake = clock_.monotonic_ms() + timeout_ms;
    if (!typing_.empty() && typing_.begin()->first <= wake) {
      clock_.advance_ms(typing_.begin()->first - clock_.monotonic_ms());
      const std::function<void()> type = typing_.begin()->second;
      typing_.erase(typing_.begin());
      type();
      return ::poll(fds, count, kDeliveryMs);
    }
    if (int ready = ::poll(fds, count, std::min(timeout_ms, kDeliveryMs)); ready != 0) return ready;
    clock_.advance_ms(timeout_ms);
    return 0;
  }
  // `type` runs when the fake clock reaches `after_ms` from now.
  void at(int64_t after_ms, std::function<void()> type) {
    typing_.emplace(clock_.monotonic_ms() + after_ms, std::move(type));
  }
  int64_t elapsed_ms() const { return clock_.monotonic_ms(); }

 private:
  static constexpr int kDeliveryMs = 20;
  mutable test::FakeClock clock_;
  mutable std::multimap<int64_t, std::function<void()>> typing_;
};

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
  FakeWaits waits_;
};

TEST_F(HandedOverTerminalTest, KeyAndItsSequenceAreDroppedModesKept) {
  termios before;
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  Type("\x1bOP");  // F1: one key of three bytes
  WaitKeyOnHandedOverTerminal(slave_, {}, waits_);
  termios after;
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_FALSE(SlaveReadable());
}

// The terminal's answer, before or after a key typed meanwhile.
TEST_F(HandedOverTerminalTest, AnswerGivesTheColumnKeysAroundItAreKept) {
  Type("\x1b[7;12R");
  HandedOverCursor cursor = CursorOnHandedOverTerminal(slave_, waits_);
  EXPECT_EQ(cursor.column, 12);
  EXPECT_FALSE(cursor.key_typed);
  Type("z\x1b[7;1Rk");
  cursor = CursorOnHandedOverTerminal(slave_, waits_);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_TRUE(cursor.key_typed);
  EXPECT_TRUE(SlaveReadable());  // the k after the answer is the next key's
  EXPECT_FALSE(CursorReportOutstanding(slave_));
}

// A terminal that did not answer is waited for less from then on; its
// answer, when it comes at the prompt after all, is no key, also in pieces.
// An answer puts the wait back.
TEST_F(HandedOverTerminalTest, SilentTerminalIsRememberedItsLateAnswerIsNoKey) {
  Type("\x1b[1;1R");
  CursorOnHandedOverTerminal(slave_, waits_);  // whatever an earlier pty of this number did
  const int full_wait = CursorReportWaitMs(slave_);
  const int64_t asked = waits_.elapsed_ms();
  EXPECT_FALSE(CursorOnHandedOverTerminal(slave_, waits_).column);
  EXPECT_EQ(waits_.elapsed_ms() - asked, full_wait);  // the whole wait, not a moment more
  EXPECT_LT(CursorReportWaitMs(slave_), full_wait);
  EXPECT_TRUE(CursorReportOutstanding(slave_));

  Type("\x1b[24;");
  waits_.at(20, [this] { Type("5Rk"); });
  WaitKeyOnHandedOverTerminal(slave_, {}, waits_);
  EXPECT_FALSE(SlaveReadable());  // the k was the key, not the answer
  EXPECT_FALSE(CursorReportOutstanding(slave_));
  EXPECT_EQ(CursorReportWaitMs(slave_), full_wait);
}

// Without an answer the line is ended by blanks that wrap only a line
// holding something; with one, by a line end only past column 1.
TEST_F(HandedOverTerminalTest, LineStartFollowsTheAnswerOrItsLack) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 40;
  ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &size), 0);
  HandedOverCursor cursor;
  EXPECT_EQ(LineStartAfterProgram(slave_, cursor), "\x1b[0m" + std::string(40, ' ') + "\r");
  cursor.column = 1;
  EXPECT_EQ(LineStartAfterProgram(slave_, cursor), "");
  cursor.column = 5;
  EXPECT_EQ(LineStartAfterProgram(slave_, cursor), "\r\n");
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
