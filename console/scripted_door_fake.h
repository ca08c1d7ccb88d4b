// A door played by a thread on a real Unix socket, for yakkacon's tests:
// answer() accepts one console, reads its hello and writes `reply` (encoded
// frames), then hangs up or, with `hear`, hears the console out.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/sharing/console_protocol.h"
#include "common/sharing/console_socket.h"

namespace yakka::test {

class ScriptedDoor {
 public:
  ScriptedDoor(const std::string& dir, int node) : path_(ConsoleSocketPath(dir, node)) {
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
  ScriptedDoor(const ScriptedDoor&) = delete;
  ScriptedDoor& operator=(const ScriptedDoor&) = delete;

  // `before_reply` runs once the hello came, before the reply goes.
  void answer(std::string reply, bool hear = false, std::function<void()> before_reply = {}) {
    thread_ = std::thread([this, reply, hear, before_reply] {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      char buf[256];
      const bool heard_hello = ::read(fd, buf, sizeof buf) > 0;
      if (heard_hello && before_reply) before_reply();
      said_ = heard_hello && ::write(fd, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
      for (ssize_t n; hear && (n = ::read(fd, buf, sizeof buf)) > 0;)
        heard_.feed(std::string_view(buf, static_cast<size_t>(n)));
      ::close(fd);
    });
  }
  // After the console hung up: what it said after its hello.
  std::vector<console_protocol::Frame> heard() {
    thread_.join();
    std::vector<console_protocol::Frame> frames;
    while (std::optional<console_protocol::Frame> frame = heard_.next()) frames.push_back(*frame);
    return frames;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int listen_fd_ = -1;
  bool said_ = false;
  console_protocol::FrameReader heard_{console_protocol::FrameReader::Side::kDoorReads};
  std::thread thread_;
};

inline std::string HelloOf(uint8_t version) {
  console_protocol::DoorHello hello;
  hello.version = version;
  return console_protocol::EncodeFrame(console_protocol::FrameType::kDoorHello,
                                       console_protocol::EncodeDoorHello(hello));
}

}  // namespace yakka::test
