// The door on a telnet socket handed over as telnet:fd:3, without a local
// terminal: the caller's side of a socketpair speaks telnet to it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr char kIac = '\xff';

class TelnetE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.baud = 38400;
    host_.write(dir_.path(), dir_.path());
    exitinfo_before_ = dir_.read("EXITINFO.BBS");
    int pair[2];
    // Close-on-exec, so the door holds only the end it is handed: a copy of
    // the caller's end would keep the connection up after the caller hangs up.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // The BBS hands the connection over on descriptor 3; no terminal.
    ChildLaunch door =
        DoorChild({.node_dir = dir_.path(), .system_dir = dir_.path(), .line = "telnet:fd:3", .forced = true});
    door.fds = {{3, pair[1]}};
    door.files = {{0, "/dev/null"}, {1, dir_.file("stderr")}, {2, dir_.file("stderr")}};
    pid_ = StartChild(door);
    ASSERT_GE(pid_, 0);
    close(pair[1]);
    peer_ = pair[0];
  }

  void TearDown() override {
    if (peer_ >= 0) close(peer_);
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `text` has come, or the time is up.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (wire_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        ssize_t n = read(peer_, buf, sizeof buf);
        if (n <= 0) return false;
        wire_.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }

  int WaitExit(std::chrono::milliseconds timeout = 10s) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout, 20ms)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TempDir dir_;
  HostSystem host_;
  std::string exitinfo_before_;
  pid_t pid_ = -1;
  int peer_ = -1;
  std::string wire_;
};

TEST_F(TelnetE2eTest, NegotiatesHidesItsCommandsAndCarriesByte255BothWays) {
  // The door offers to echo and to send binary before anything else.
  ASSERT_TRUE(WaitFor(std::string{kIac, '\xfb', '\x01'})) << "no WILL ECHO";
  ASSERT_TRUE(WaitFor("breaking in for a chat...")) << wire_;

  // The caller's terminal answers the offers and reports its window size
  // in the middle of typing; none of that may reach the chat as text.
  wire_.clear();
  Send(std::string{kIac, '\xfd', '\x01', kIac, '\xfd', '\x03', kIac, '\xfb', '\x1f'} + "a" +
       std::string{kIac, '\xfa', '\x1f', '\0', 'P', '\0', '\x19', kIac, '\xf0'} +
       std::string{kIac, kIac} + "b");
  // The typed 255 comes back doubled on the wire, between a and b.
  ASSERT_TRUE(WaitFor(std::string{"a"} + kIac + kIac + "b")) << wire_;
  EXPECT_EQ(wire_.find('P'), std::string::npos) << "window size leaked into the chat";

  // The caller hangs up: the door ends at once without touching the drop file.
  close(peer_);
  peer_ = -1;
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(dir_.read("stderr").find("Carrier lost"), std::string::npos) << dir_.read("stderr");
  EXPECT_EQ(dir_.read("EXITINFO.BBS"), exitinfo_before_);
}

// The peak resident memory of process `pid` in kB, 0 when it cannot tell.
long PeakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// A caller who asks for the terminal type over and over and never reads the
// answers: what the door queues stays small, and the door treats the caller
// as gone instead of answering into memory without end.
TEST_F(TelnetE2eTest, NegotiatingWithoutReadingIsADeadLine) {
  ASSERT_TRUE(WaitFor("breaking in for a chat...")) << wire_;
  fcntl(peer_, F_SETFL, fcntl(peer_, F_GETFL) | O_NONBLOCK);
  std::string asks;
  for (int i = 0; i < 4096; ++i) asks += std::string{kIac, '\xfd', '\x18'};  // DO TERMINAL-TYPE
  constexpr size_t kLimit = 200u << 20;
  size_t sent = 0;
  long peak_kb = 0;
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (sent < kLimit && std::chrono::steady_clock::now() < end) {
    peak_kb = std::max(peak_kb, PeakMemoryKb(pid_));
    if ((status = WaitExit(0ms)) != -1) break;
    ssize_t n = send(peer_, asks.data(), asks.size(), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else {
      pollfd p{peer_, POLLOUT, 0};
      poll(&p, 1, 20);
    }
  }
  if (status == -1) status = WaitExit();
  EXPECT_EQ(status, 0) << "still running after " << sent << " bytes of negotiation";
  EXPECT_LT(sent, kLimit);
  EXPECT_LT(peak_kb, 64 * 1024) << "kB";
  EXPECT_NE(dir_.read("stderr").find("Carrier lost"), std::string::npos) << dir_.read("stderr");
}

}  // namespace
}  // namespace yakka::test
