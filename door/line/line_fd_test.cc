/*
 * Drives lines opened by descriptor number from the far end of a socket or pty, checking raw
 * transfer, hang-up from either side, bounded sending and a release that leaves the descriptor
 * open. Input tests poll the line's descriptor before reading, so that they do not race the peer's
 * write or close. The last two check which descriptors OpenFdLine takes and which it refuses.
 */
#include "door/line/line_fd.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>

#include "door/line/line_test_peer.h"
#include "door/line/line_tty.h"

namespace yakka {
namespace {

using linetest::AllBytes;
using linetest::Peer;

std::unique_ptr<Line> FdLineOf(int fd) { return OpenFdLine(std::to_string(fd)); }

// Holds only while AllBytes() has no LF or NUL right after its CR, since TypedInput would fold
// that byte into the Enter.
TEST(SocketLine, BytesPassRawBothWays) {
  Peer peer = Peer::Sockets();
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  std::string all = AllBytes();
  line->send(all);
  EXPECT_EQ(peer.read_for(256), all);
  peer.write_all(all);
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  std::string got;
  // A NUL from the caller reads as "nothing waiting", as on the FOSSIL.
  for (int i = 0; i < 256; ++i) got.push_back(static_cast<char>(line->received()));
  EXPECT_EQ(got, all);
  // received() gives 0 for a NUL and for an empty buffer alike, so this shows that nothing is left
  // over.
  EXPECT_FALSE(line->has_received());
}

TEST(SocketLine, PeerClosingDropsCarrier) {
  Peer peer = Peer::Sockets();
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->carrier());
  peer.close_end();
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  EXPECT_FALSE(line->carrier());
  line->send("gone");  // no SIGPIPE, no wait
  EXPECT_EQ(line->received(), 0);
}

TEST(SocketLine, LoweringDtrShutsTheSocketDown) {
  Peer peer = Peer::Sockets();
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  line->send("bye\r\n");
  line->set_dtr(false);
  // False at once, without polling, because set_dtr() itself marks the line hung up.
  EXPECT_FALSE(line->carrier());
  bool ended = false;
  EXPECT_EQ(peer.read_for(100, std::chrono::seconds(2), &ended), "bye\r\n");
  EXPECT_TRUE(ended);
}

TEST(SocketLine, StalledReaderCostsABoundedWait) {
  Peer peer = Peer::Sockets();
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  std::string chunk(256 * 1024, 'y');
  auto start = std::chrono::steady_clock::now();
  // 40 chunks of 256 KiB make 10 MiB that nobody reads. Once a wait passes with nothing taken,
  // SendPacer gives later sends a budget of 0, so the waits do not add up over the 40 calls.
  for (int i = 0; i < 40; ++i) line->send(chunk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SocketLine, ReleaseGivesTheFlagsBackAndKeepsTheSocket) {
  Peer peer = Peer::Sockets();
  int flags = fcntl(peer.door_fd(), F_GETFL);
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  line->release();
  EXPECT_EQ(fcntl(peer.door_fd(), F_GETFL), flags);
  // F_GETFD fails on a closed descriptor, so this proves that release() left it open.
  EXPECT_GE(fcntl(peer.door_fd(), F_GETFD), 0);
}

TEST(OpenFdLine, TakesATtyAsTtyLine) {
  Peer peer = Peer::Pty();
  auto line = FdLineOf(peer.door_fd());
  ASSERT_TRUE(line);
  EXPECT_NE(dynamic_cast<TtyLine*>(line.get()), nullptr);
  line->send("\n");
  EXPECT_EQ(peer.read_for(1), "\n");  // raw: no CR added
}

TEST(OpenFdLine, RefusesWhatIsNoConnectedLine) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  int datagram = socket(AF_UNIX, SOCK_DGRAM, 0);
  int file = open("/dev/null", O_RDWR);
  // A number that was valid a moment ago but is no longer open, which the F_GETFD check turns
  // down.
  int closed = dup(file);
  close(closed);
  for (int fd : {pipe_fds[0], unconnected, datagram, file, closed})
    EXPECT_FALSE(FdLineOf(fd)) << fd;
  EXPECT_FALSE(OpenFdLine("abc"));
  // A refused descriptor stays open and is the test's to close; `closed` is left out because it
  // already is.
  for (int fd : {pipe_fds[0], pipe_fds[1], unconnected, datagram, file}) close(fd);
}

}  // namespace
}  // namespace yakka
