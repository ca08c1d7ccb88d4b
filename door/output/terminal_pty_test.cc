// The terminal on a real pty: what the caller's side reads is exactly what
// send text produced.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "door/door_error.h"
#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class TerminalPtyTest : public ::testing::Test {
 protected:
  TerminalPtyTest() : files_(PathResolver(Environment{})) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // The environment entry ties port 1 to the slave's device name, so the line is opened by port
    // number.
    line_ = OpenLine(Environment{{std::string("YAKKA_COM1=") + name}}, 1, 2400);
    ::close(slave);
    if (!line_) throw std::runtime_error("the pty line did not open");
    state_.caller.first_name = "Joe";
    state_.run.baud = 2400;
    services_.console = &console_;
    services_.clock = &clock_;
    services_.files = &files_;
    services_.line = line_.get();
    terminal_ = std::make_unique<Terminal>(state_, services_);
  }
  ~TerminalPtyTest() override {
    if (master_ >= 0) ::close(master_);
  }

  // What the caller's terminal has received once `expected_size` bytes came,
  // or after five seconds without them.
  std::string CallerReads(size_t expected_size) {
    std::string got;
    // The bytes may come in several pieces, and the five seconds start anew for each. A read can
    // bring more than was asked for, so surplus bytes show up in the comparison.
    while (got.size() < expected_size) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void CallerTypes(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int master_ = -1;
  DoorState state_;
  test::FakeConsole console_;
  SystemClock clock_;
  Files files_;
  std::unique_ptr<Line> line_;
  DoorServices services_;
  // Stays last: members are destroyed in reverse order, so the terminal goes before the line and
  // the state it uses.
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(TerminalPtyTest, ColoursOnlyInAnsiModeCodesReplacedCrLfKept) {
  const std::string text = "Hi \x06W\r\n";
  terminal_->send(terminal_->colour(14, 0) + text);
  state_.run.ansi = true;
  terminal_->send(terminal_->colour(14, 0) + text);
  // The first send has ANSI off, so colour() adds nothing. In the second, colour 14 on 0 becomes
  // bold (1), yellow (33) on black (40).
  const std::string expected = "Hi Joe\r\n\x1b[0;1;33;40mHi Joe\r\n";
  EXPECT_EQ(CallerReads(expected.size()), expected);
}

TEST_F(TerminalPtyTest, CallerTypesALineAndSeesItsEcho) {
  CallerTypes("\tab\bc\r");
  std::string line;
  EXPECT_EQ(terminal_->read_line(line, 20), "ac");
  const std::string expected = "ab\b \bc\r\n";
  EXPECT_EQ(CallerReads(expected.size()), expected);
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 3), "ac ");
}

TEST_F(TerminalPtyTest, HangUpWhileWaitingIsCarrierLost) {
  terminal_->enable_watch();
  ::close(master_);
  // Keeps the destructor from closing the same descriptor number twice.
  master_ = -1;
  try {
    terminal_->wait_key();
    FAIL() << "the door should have ended";
  } catch (const DoorEnd& end) {
    EXPECT_EQ(end.message, "Carrier lost");
  }
}

}  // namespace
}  // namespace yakka
