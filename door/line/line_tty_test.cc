#include "door/line/line_tty.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/clock.h"
#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

using linetest::AllBytes;
using linetest::Peer;
using std::chrono::milliseconds;

TEST(TtySpeedFor, StandardRatesAndTheRest) {
  struct Case {
    int32_t baud;
    speed_t speed;
  } cases[] = {
      {300, B300},       {1200, B1200},   {2400, B2400},   {4800, B4800},    {19200, B19200},
      {38400, B38400},   {115200, B115200},
      {14400, B9600},    {28800, B19200}, {33600, B19200}, {31200, B19200},  {2147483647, B4000000},
      {1, B19200},       {-5, B19200},
  };
  for (const Case& c : cases) EXPECT_EQ(TtySpeedFor(c.baud), c.speed) << c.baud;
}

struct PtyLine {
  Peer peer = Peer::Pty();
  std::unique_ptr<TtyLine> line = TtyLine::Open(peer.path(), 38400);
};

TEST(TtyLine, EveryByteValueArrivesUntranslated) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  EXPECT_FALSE(p.line->has_modem_lines());
  std::string all = AllBytes();
  p.line->send(all + all);
  EXPECT_EQ(p.peer.read_for(512), all + all);
}

TEST(TtyLine, CallersBytesReceivedRawAndNeverWaits) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  EXPECT_EQ(p.line->received(), 0);
  EXPECT_FALSE(p.line->has_received());
  // CR stays CR (the LF of a CR LF is part of that Enter; a lone LF is a
  // character), ^C and ^S are just characters, 0xFF and high bytes pass.
  std::string typed = "a\r\nb\n\x03\x13\x7f\xff\xb0z";
  p.peer.write_all(typed);
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  std::string got;
  while (p.line->has_received()) got.push_back(static_cast<char>(p.line->received()));
  EXPECT_EQ(got, "a\rb\n\x03\x13\x7f\xff\xb0z");
  EXPECT_EQ(p.line->received(), 0);
  EXPECT_TRUE(p.line->carrier());
}

// An LF that did not come with the CR is the caller's key, however soon
// the door reads again.
TEST(TtyLine, LfAfterTheEnterIsAKeyOfItsOwn) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  p.peer.write_all("a\r");
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  std::string got;
  while (p.line->has_received()) got.push_back(static_cast<char>(p.line->received()));
  EXPECT_EQ(got, "a\r");
  p.peer.write_all("\n");
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  EXPECT_TRUE(p.line->has_received());
  EXPECT_EQ(p.line->received(), '\n');
}

// A read that ends on a CR hands the bytes before it out at once; the CR
// goes once what belongs to it is known, an LF that came meanwhile
// dropped, or once its time is up.
TEST(TtyLine, TheTextBeforeAnEnterGoesAtOnceItsCrOnceItsLfIsKnown) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  p.peer.write_all("abc\r");
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  const int64_t read_at = MonotonicMs();
  EXPECT_EQ(p.line->waiting(), "abc");
  p.line->take(3);
  // Undecided for as long as its LF may still come (unless the machine
  // stalled this test past that).
  if (MonotonicMs() - read_at < EnterFold::kWithCrMs / 2) {
    EXPECT_FALSE(p.line->ready());
  }
  p.peer.write_all("\nd\r");
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  EXPECT_EQ(linetest::ReadAll(*p.line, 4096), "\rd\r");
}

TEST(TtyLine, CallerClosingDropsCarrier) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  p.peer.drop_door_end();
  EXPECT_TRUE(p.line->carrier());
  p.peer.close_end();
  ASSERT_TRUE(linetest::PollsWithin(p.line->poll_fd(), 1000));
  EXPECT_FALSE(p.line->carrier());
  EXPECT_EQ(p.line->received(), 0);
  p.line->send("nobody there");  // must neither block nor fail loudly
}

TEST(TtyLine, LoweringDtrHangsUpAfterWhatWasSent) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  p.peer.drop_door_end();
  p.line->send("Goodbye!\r\n");
  p.line->set_dtr(false);
  EXPECT_FALSE(p.line->carrier());
  EXPECT_EQ(p.line->poll_fd(), -1);
  bool ended = false;
  EXPECT_EQ(p.peer.read_for(100, std::chrono::seconds(2), &ended), "Goodbye!\r\n");
  EXPECT_TRUE(ended);
}

TEST(TtyLine, StalledCallerCostsABoundedWait) {
  PtyLine p;
  ASSERT_TRUE(p.line);
  std::string chunk(64 * 1024, 'x');
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) p.line->send(chunk);  // nobody reads
  auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_LT(spent, std::chrono::seconds(2));
  // Once the caller reads again, the line carries on.
  std::string waiting = p.peer.read_for(1 << 20, milliseconds(300));
  EXPECT_FALSE(waiting.empty());
  p.line->send("after");
  EXPECT_EQ(p.peer.read_for(5), "after");
}

TEST(TtyLine, ReleaseGivesTheOriginalSettingsBack) {
  Peer peer = Peer::Pty();
  termios before{};
  ASSERT_EQ(tcgetattr(peer.door_fd(), &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  auto line = TtyLine::Open(peer.path(), 2400);
  ASSERT_TRUE(line);
  termios during{};
  tcgetattr(peer.door_fd(), &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  line->release();
  termios after{};
  tcgetattr(peer.door_fd(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(line->poll_fd(), -1);
}

TEST(TtyLine, AdoptedDescriptorKeepsItsFlagsAfterRelease) {
  Peer peer = Peer::Pty();
  int flags = fcntl(peer.door_fd(), F_GETFL);
  ASSERT_FALSE(flags & O_NONBLOCK);
  auto line = TtyLine::Adopt(peer.door_fd());
  ASSERT_TRUE(line);
  EXPECT_TRUE(fcntl(peer.door_fd(), F_GETFL) & O_NONBLOCK);
  line->send("hi");
  EXPECT_EQ(peer.read_for(2), "hi");
  line->release();
  EXPECT_EQ(fcntl(peer.door_fd(), F_GETFL), flags);
  EXPECT_GE(fcntl(peer.door_fd(), F_GETFD), 0);  // still the BBS's
}

TEST(TtyLine, NotATtyOrMissing) {
  EXPECT_FALSE(TtyLine::Open("/dev/null", 2400));
  EXPECT_FALSE(TtyLine::Open("/nonexistent/ttyS9", 2400));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(TtyLine::Adopt(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace yakka
