// The console's peer against a door's socket that the test reads, or not.
#include "common/sharing/console_peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "common/environment.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

TEST(ConsolePeer, ADoorThatStopsReadingCostsNoMoreThanTheBufferAndLosesNoHalfFrame) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ASSERT_FALSE(run.path.empty()) << run.error;
  const std::string path = ConsoleSocketPath(run.path, 1);
  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listen_fd, 1), 0);
  std::string error;
  std::unique_ptr<ConsolePeer> peer = ConsolePeer::Connect(path, run.access, error);
  ASSERT_TRUE(peer) << error;
  const int door = ::accept(listen_fd, nullptr, nullptr);
  ASSERT_GE(door, 0);

  // The door reads nothing: the socket fills, then the buffer, then frames drop.
  const std::string frame = cp::EncodeFrame(cp::FrameType::kInput, std::string(cp::kMaxPayload, 'x'));
  size_t accepted = 0;
  while (accepted < 10'000 && peer->send(frame)) ++accepted;
  ASSERT_LT(accepted, 10'000u);
  EXPECT_TRUE(peer->open());

  // Once it reads again, every frame taken arrives whole and the dropped one not at all.
  cp::FrameReader reader(cp::FrameReader::Side::kDoorReads);
  size_t frames = 0;
  while (frames < accepted) {
    char buf[64 * 1024];
    const ssize_t n = ::recv(door, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) reader.feed(std::string_view(buf, static_cast<size_t>(n)));
    while (std::optional<cp::Frame> got = reader.next()) {
      EXPECT_EQ(got->payload.size(), cp::kMaxPayload);
      ++frames;
    }
    ASSERT_FALSE(reader.broken());
    if (n <= 0) peer->wait_sent(10);
  }
  EXPECT_TRUE(peer->wait_sent(1000));
  EXPECT_EQ(reader.pending(), 0u);
  EXPECT_EQ(frames, accepted);

  // The door hangs up: the peer says so.
  ::close(door);
  EXPECT_FALSE(peer->read_available());
  EXPECT_FALSE(peer->open());
  EXPECT_FALSE(peer->send(frame));
  ::close(listen_fd);
}

TEST(FindDoors, TakesTheSocketsOnlyInNodeOrder) {
  test::TempDir dir;
  for (const char* name : {"node-10.sock", "node-2.sock", "node-3.lock", "node-x.sock", "notes"})
    dir.write(name, "");
  const std::vector<DoorEntry> doors = FindDoors(dir.path());
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_EQ(doors[0].node, 2);
  EXPECT_EQ(doors[0].socket_path, dir.file("node-2.sock"));
  EXPECT_EQ(doors[1].node, 10);
  EXPECT_TRUE(FindDoors(dir.file("none")).empty());
}

}  // namespace
}  // namespace yakka
