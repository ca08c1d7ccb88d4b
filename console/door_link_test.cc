// yakkacon's link against a door played by a thread on a real Unix socket.
#include "console/door_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "common/environment.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// Listens as node 2; answer() accepts one console, reads its hello and
// writes `reply` (encoded frames), then hangs up or, with `hear`, hears the
// console out.
class ScriptedDoor {
 public:
  explicit ScriptedDoor(const std::string& dir) : path_(ConsoleSocketPath(dir, 2)) {
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path_.c_str(), path_.size() + 1);
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listen_fd_, 2), 0);
  }
  ~ScriptedDoor() {
    if (thread_.joinable()) thread_.join();
    EXPECT_TRUE(said_);
    ::close(listen_fd_);
    ::unlink(path_.c_str());
  }
  void answer(std::string reply, bool hear = false) {
    thread_ = std::thread([this, reply, hear] {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      char buf[256];
      said_ = ::read(fd, buf, sizeof buf) > 0 &&
              ::write(fd, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
      for (ssize_t n; hear && (n = ::read(fd, buf, sizeof buf)) > 0;)
        heard_.feed(std::string_view(buf, static_cast<size_t>(n)));
      ::close(fd);
    });
  }
  // After the console hung up: what it said after its hello.
  std::vector<cp::Frame> heard() {
    thread_.join();
    std::vector<cp::Frame> frames;
    while (std::optional<cp::Frame> frame = heard_.next()) frames.push_back(*frame);
    return frames;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int listen_fd_ = -1;
  bool said_ = false;
  cp::FrameReader heard_{cp::FrameReader::Side::kDoorReads};
  std::thread thread_;
};

std::string HelloOf(uint8_t version) {
  cp::DoorHello hello;
  hello.version = version;
  return cp::EncodeFrame(cp::FrameType::kDoorHello, cp::EncodeDoorHello(hello));
}

TEST(DoorLink, OpensOnlyOnAHelloOfItsVersionAndShowsARefusalInUtf8) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ASSERT_FALSE(run.path.empty()) << run.error;
  cp::NodeStatus status;
  status.node = 2;
  status.caller = "Anna";
  struct Case {
    std::string reply;
    bool opens;
    std::string error;  // found in the error when it does not
  };
  const Case cases[] = {
      {HelloOf(cp::kVersion) + cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status)), true, ""},
      {HelloOf(cp::kVersion + 1), false, ": the door speaks console protocol version 2, this console 1"},
      {cp::EncodeFrame(cp::FrameType::kBye, "Caf\x82 is full\r\n"), false, "Caf\xC3\xA9 is full"},
      {"", false, ": no door answered"},
  };
  for (const Case& c : cases) {
    ScriptedDoor door(run.path);
    door.answer(c.reply);
    std::string error;
    std::unique_ptr<DoorLink> link = DoorLink::Open(door.path(), run.access, {}, error);
    EXPECT_EQ(link != nullptr, c.opens) << error;
    if (!c.opens) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.back(), c.error.back());  // no line end left over
      continue;
    }
    // What came with the hello waits as the link's first event.
    std::optional<ConsoleEvent> event = link->wait_event(DoorLink::kTimeoutMs);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, ConsoleEvent::Kind::kStatus);
    EXPECT_EQ(event->status.caller, "Anna");
    event = link->wait_event(DoorLink::kTimeoutMs);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, ConsoleEvent::Kind::kEnded);
    EXPECT_FALSE(link->open());
  }
}

TEST(DoorLink, TellsTheDoorOfANewTerminalSizeOnce) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ScriptedDoor door(run.path);
  door.answer(HelloOf(cp::kVersion), true);
  std::string error;
  cp::ConsoleHello hello;  // 80 by 25
  std::unique_ptr<DoorLink> link = DoorLink::Open(door.path(), run.access, hello, error);
  ASSERT_TRUE(link) << error;
  EXPECT_TRUE(link->send({80, 25}));
  EXPECT_TRUE(link->send({132, 50}));
  EXPECT_TRUE(link->send({132, 50}));
  link.reset();
  std::vector<cp::Frame> heard = door.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, cp::FrameType::kResize);
  EXPECT_EQ(cp::DecodeWindowSize(heard[0].payload)->cols, 132);
  EXPECT_EQ(cp::DecodeWindowSize(heard[0].payload)->rows, 50);
}

}  // namespace
}  // namespace yakka
