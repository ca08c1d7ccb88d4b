// The door's two-sided terminal in the real binary: the status bar the
// sysop sees in a real terminal, and a caller hanging up on a pty.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

class TerminalE2eTest : public ::testing::Test {
 protected:
  TerminalE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.baud = 2400;
    host_.control_file = "REASON\r\n";  // the door waits at the reason prompt
    // A tmux server started after the pty was opened must not inherit the
    // master, or closing it here would never hang the line up.
    fcntl(caller_.master_fd(), F_SETFD, FD_CLOEXEC);
  }

  std::unique_ptr<TmuxSession> Start() {
    host_.write(system_dir_, node_dir_);
    return StartDoor({.node_dir = node_dir_, .system_dir = system_dir_, .line = caller_.slave_path()});
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
};

TEST_F(TerminalE2eTest, StatusBarKeepsItsColumnsWithLongNameAndCity) {
  host_.caller.full_name = std::string(35, 'N');
  host_.caller.city = std::string(25, 'C');
  auto session = Start();
  ASSERT_TRUE(session->wait_for("Reason for chat:")) << session->screen_text();
  const std::vector<std::string> screen = session->screen();
  ASSERT_EQ(screen.size(), 25u);
  const std::string& bar = screen[24];
  EXPECT_EQ(bar.substr(0, 51), " " + std::string(35, 'N') + " from " + std::string(9, 'C')) << bar;
  EXPECT_TRUE(std::regex_search(bar, std::regex(R"(^.{52}\[\d\d:\d\d\]   40 Minutes Left\s*$)"))) << bar;
  // The colon alone blinks, and nothing of the bar reaches the caller.
  const std::string attributes = session->tmux("capture-pane -p -e -S 24 -E 24 -t 0");
  EXPECT_NE(attributes.find("\x1b[5m"), std::string::npos) << attributes;
  EXPECT_EQ(caller_.received().find("Minutes Left"), std::string::npos);
}

TEST_F(TerminalE2eTest, CallerHangingUpIsCarrierLost) {
  auto session = Start();
  ASSERT_TRUE(caller_.wait_for("Reason for chat:")) << caller_.received();
  const std::string exit_info = dir_.read("node/EXITINFO.BBS");
  caller_.send("half a reas");
  ASSERT_TRUE(session->wait_for("half a reas"));
  const auto hung_up = std::chrono::steady_clock::now();
  caller_.hang_up();
  ASSERT_TRUE(session->wait_for("door ended: 0", 5s)) << session->screen_text();
  EXPECT_LT(std::chrono::steady_clock::now() - hung_up, 3s) << "the watch notices within a second";
  // The message stays readable after the door ended.
  const std::string screen = session->tmux("capture-pane -p -S - -t 0");
  EXPECT_NE(screen.find("Carrier lost\ndoor ended: 0"), std::string::npos) << screen;
  // Nothing written back, nothing logged after the start.
  EXPECT_EQ(dir_.read("node/EXITINFO.BBS"), exit_info);
  EXPECT_TRUE(std::regex_match(dir_.read("ra/YAKKA.LOG"),
                               std::regex(R"(\+ \d\d:\d\d:\d\d  Anna Caller detected in YAKKA\r\n)")))
      << dir_.read("ra/YAKKA.LOG");
}

}  // namespace
}  // namespace yakka::test
