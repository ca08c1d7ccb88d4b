// The caller's line through the real door: a TCP connection handed down as
// descriptor 3 (fd:3 or telnet:fd:3) the way a BBS hands it, the sysop's
// console in tmux, or the caller on a pty.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/door_harness.h"
#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr char kIac = '\xff';
constexpr char kDm = '\xf2';
constexpr const char* kBrokenIn = "breaking in for a chat...";
constexpr const char* kOffer = "Leave a message to Joe Sysop";

// O_NONBLOCK in the octal "flags:" line of /proc/PID/fdinfo/N.
bool NonBlockingIn(const std::string& fdinfo) {
  std::istringstream in(fdinfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags:", 0) == 0) return (std::stoul(line.substr(6), nullptr, 8) & O_NONBLOCK) != 0;
  }
  ADD_FAILURE() << "no flags in: " << fdinfo;
  return false;
}

class LineE2eTest : public ::testing::Test {
 protected:
  LineE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.baud = 38400;
    host_.config.yell_seconds = 2;
    host_.caller.attributes = 0;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~LineE2eTest() override {
    if (caller_ >= 0) close(caller_);
    close(listener_);
  }

  // Starts the door with the caller's connection on descriptor 3, as the
  // BBS would (bash opens it), and takes the caller's end.
  void Start(const std::string& com, bool forced = false) {
    host_.write(system_dir_, node_dir_);
    DoorLaunch launch{.node_dir = node_dir_, .system_dir = system_dir_, .line = com, .forced = forced};
    launch.env = {{"SHELL", dir_.file("shell.sh")}};
    launch.before = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port_);
    door_ = StartDoor(launch);
    pollfd p{listener_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "the door never connected";
    caller_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller_, 0);
  }

  void Send(const std::string& bytes, int flags = 0) {
    ASSERT_EQ(send(caller_, bytes.data(), bytes.size(), flags), static_cast<ssize_t>(bytes.size()));
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (wire_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{caller_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = read(caller_, buf, sizeof buf);
        if (n <= 0) return false;
        wire_.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }
  void CallerSees(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(WaitFor(text, timeout)) << "caller waited for: " << text << "\ngot:\n" << wire_;
  }
  void SysopSees(const std::string& text) {
    ASSERT_TRUE(door_->wait_for(text)) << "sysop waited for: " << text << "\n" << door_->screen_text();
  }
  void HangUp() {
    close(caller_);
    caller_ = -1;
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  int listener_ = -1;
  int port_ = 0;
  int caller_ = -1;
  std::string wire_;
  std::unique_ptr<TmuxSession> door_;
};

// A terminal that sends CR LF for Enter: the LF is part of the reason's
// Enter, not the caller's key that would end the yell at once.
TEST_F(LineE2eTest, CrLfIsOneEnterOnRawLines) {
  host_.control_file = "REASON\r\n";
  {
    SCOPED_TRACE("fd:3");
    Start("fd:3");
    CallerSees("Reason for chat:");
    Send("Help\r\n");
    CallerSees("Yelling");
    const auto yelling = std::chrono::steady_clock::now();
    CallerSees(kOffer);
    EXPECT_GT(std::chrono::steady_clock::now() - yelling, 1500ms) << "the yell ended on the LF";
    HangUp();
    ASSERT_EQ(door_->wait_exit(10s), 0);
  }
  {
    SCOPED_TRACE("pty");
    DoorHarness h;
    h.host_.control_file = "REASON\r\n";
    h.host_.config.yell_seconds = 2;
    auto door = h.Start();
    h.CallerSees("Reason for chat:");
    h.caller_.send("Help\r\n");
    h.CallerSees("Yelling");
    const auto yelling = std::chrono::steady_clock::now();
    h.CallerSees(kOffer);
    EXPECT_GT(std::chrono::steady_clock::now() - yelling, 1500ms) << "the yell ended on the LF";
    h.caller_.hang_up();
    h.ExpectEnded(*door);
  }
}

// Only an LF that comes with the CR is part of that Enter: one typed later
// is the caller's code 10, refused with a bell in the chat as any other.
TEST(LineEnterE2eTest, LaterLfIsAKeyOfItsOwn) {
  DoorHarness h;
  auto door = h.Start("/F");
  h.CallerSees(kBrokenIn);
  h.caller_.send("first\r");
  h.CallerSees("first\r\n");
  // The LF as a person types it, long after the CR: how long is the point
  // of the test, not a wait for the door.
  std::this_thread::sleep_for(300ms);
  h.caller_.clear_received();
  h.caller_.send("\n");
  h.CallerSees("\a");
  // A sysop key between the two: the LF is again its own key.
  h.caller_.send("second\r");
  h.CallerSees("second\r\n");
  h.caller_.clear_received();
  door->send_literal("s");
  h.CallerSees("s");
  std::this_thread::sleep_for(300ms);
  h.caller_.clear_received();
  h.caller_.send("\n");
  h.CallerSees("\a");
  door->send_keys("Escape");
  h.ExpectEnded(*door);
}

// A client's Synch (IAC, then DM sent as urgent data) is a telnet command:
// nothing of it is typed, and the key after it is not swallowed.
TEST_F(LineE2eTest, TelnetSynchIsNoTypedText) {
  Start("telnet:fd:3", true);
  CallerSees(kBrokenIn);
  SysopSees(kBrokenIn);
  Send(std::string(1, kIac));
  Send(std::string(1, kDm), MSG_OOB);
  Send("ab");
  SysopSees("ab");
  EXPECT_EQ(door_->screen_text().find("\u2265"), std::string::npos) << door_->screen_text();  // 0xF2
  door_->send_keys("Escape");
  ASSERT_EQ(door_->wait_exit(10s), 0);
}

// Programs the door starts inherit the caller's descriptor in blocking
// mode, as programs expect; the door has its own mode back afterwards.
TEST_F(LineE2eTest, ProgramsGetTheLineInBlockingMode) {
  const std::string record = "grep flags /proc/$$/fdinfo/3 > ";
  host_.control_file = "FKEY 1 " + record + dir_.file("fkey-flags") + "\r\n";
  dir_.write("shell.sh", "#!/bin/sh\n" + record + ShellQuote(dir_.file("shell-flags")) + "\n");
  chmod(dir_.file("shell.sh").c_str(), 0755);
  for (const char* com : {"fd:3", "telnet:fd:3"}) {
    SCOPED_TRACE(com);
    Start(com, true);
    CallerSees(kBrokenIn);
    SysopSees(kBrokenIn);
    const pid_t door = WaitForProgram(node_dir_, "yakka");
    ASSERT_GT(door, 0);
    const std::string door_fd = "/proc/" + std::to_string(door) + "/fdinfo/3";

    door_->send_keys("F1");
    SysopSees("Press a key to continue...");
    door_->send_keys("x");
    // Keys typed before the chat is back are the program's, not the door's.
    WaitUntil([&] { return door_->screen_text().find("Press a key") == std::string::npos; });
    door_->send_keys("M-j");
    SysopSees("has returned from DOS...");
    EXPECT_FALSE(NonBlockingIn(dir_.read("fkey-flags")));
    EXPECT_FALSE(NonBlockingIn(dir_.read("shell-flags")));
    std::ifstream in(door_fd);
    std::stringstream flags;
    flags << in.rdbuf();
    EXPECT_TRUE(NonBlockingIn(flags.str()));

    door_->send_keys("Escape");
    ASSERT_EQ(door_->wait_exit(10s), 0);
    close(caller_);
    caller_ = -1;
    wire_.clear();
  }
}

}  // namespace
}  // namespace yakka::test
