// Callers whose terminals speak UTF-8, and the door's YAKKA_CHARSET: the
// project's caller terminal in its UTF-8 and CP437 modes and Debian's
// telnet, each in a UTF-8 tmux pane, and a caller that never answers. The
// door keeps CP437 inside; what the caller's screen shows is the test.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

// The START! box: a frame and an accent in CP437.
const std::string kStartBox = "\xC9\xCD\xCD\xCD\xCD\xBB\r\n\xBA Caf\x82 \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xBC\r\n";
const std::string kStartBoxTop = "╔════╗";
const std::string kStartBoxMiddle = "║ Café ║";

class CharsetE2eTest : public ::testing::Test {
 protected:
  CharsetE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.yell_seconds = 20;
    host_.control_file = "REASON\r\n";
    host_.baud = 38400;
    host_.caller.attributes = 8;  // ANSI
    host_.write(system_dir_, node_dir_);
    RunCommand("mkdir -p " + ShellQuote(system_dir_ + "/txt"));
    dir_.write("ra/txt/START!.ANS", kStartBox);
  }

  std::unique_ptr<TmuxSession> Door(const std::string& line, const std::string& charset,
                                    const std::string& before = "") {
    DoorLaunch launch{.node_dir = node_dir_, .system_dir = system_dir_, .line = line};
    launch.env = {{"YAKKA_CHARSET", charset}};
    launch.before = before;
    return StartDoor(launch);
  }

  // The project's caller terminal in a pane of its own; gives its pty.
  std::string CallerTerminal(const std::string& options) {
    const std::string bin = ShellQuote(std::string(YAKKA_BIN_DIR) + "/caller-terminal");
    caller_ = std::make_unique<TmuxSession>("sh -c " + ShellQuote(bin + " " + options + " line.path; sleep 100000"),
                                            std::map<std::string, std::string>{}, dir_.path());
    std::string path;
    EXPECT_TRUE(WaitUntil([&] {
      path = dir_.exists("line.path") ? dir_.read("line.path") : "";
      return !path.empty() && path.back() == '\n';
    }));
    return path.substr(0, path.size() - 1);
  }

  static void Sees(TmuxSession& session, const std::string& text, const char* who) {
    ASSERT_TRUE(session.wait_for(text)) << who << " waited for: " << text << "\n" << session.screen_text();
  }
  static std::string Row(TmuxSession& session, size_t row) {
    const std::vector<std::string> rows = session.screen();
    return row <= rows.size() ? rows[row - 1] : "";
  }

  // The caller gives a reason and the sysop answers; the START! box must
  // stand at the top of a cleared screen.
  void ReasonAndAnswer(TmuxSession& door, TmuxSession& caller) {
    Sees(caller, "Reason for chat:", "caller");
    caller.send_literal("need a chat");
    caller.send_keys("Enter");
    Sees(door, "Bleep!", "sysop");
    door.send_keys("Space");
    Sees(caller, kStartBoxMiddle, "caller");
    EXPECT_EQ(Row(caller, 1).rfind(kStartBoxTop, 0), 0u) << caller.screen_text();
  }

  // Nothing but the typed reason reached the door: no byte of an answer.
  void ExpectReasonExactly() {
    const std::string log = dir_.read("ra/YAKKA.LOG");
    EXPECT_NE(log.find("  Reason for chat: need a chat\r\n"), std::string::npos) << log;
  }

  void Finish(TmuxSession& door) {
    door.send_keys("Escape");
    ASSERT_EQ(door.wait_exit(), 0) << door.screen_text();
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  std::unique_ptr<TmuxSession> caller_;
};

TEST_F(CharsetE2eTest, Utf8CallerSeesFramesBarsAndAccentsAndTypesThem) {
  auto door = Door(CallerTerminal("--utf8"), "utf8");
  ReasonAndAnswer(*door, *caller_);
  ExpectReasonExactly();

  caller_->send_literal("é ü");
  Sees(*door, "é ü", "sysop");  // CP437 inside, drawn as such locally
  Sees(*caller_, "é ü", "caller");  // and back to the caller as UTF-8

  // Split screen: both bars on a cleared screen, the box gone.
  door->send_keys("M-s");
  Sees(*caller_, "░ Anna Caller ░", "caller");
  EXPECT_NE(Row(*caller_, 1).find("░ Joe Sysop ░"), std::string::npos) << caller_->screen_text();
  EXPECT_EQ(caller_->screen_text().find("Café"), std::string::npos) << caller_->screen_text();
  Finish(*door);
}

TEST_F(CharsetE2eTest, AutoTellsEachTerminalApart) {
  const struct {
    const char* name;
    const char* options;  // of the caller terminal
  } cases[] = {
      {"utf8 terminal", "--utf8"},
      {"cp437 terminal", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunCommand("rm -f " + ShellQuote(dir_.file("line.path")) + " " + ShellQuote(system_dir_ + "/YAKKA.LOG"));
    auto door = Door(CallerTerminal(c.options), "auto");
    // A wrong guess shows here: UTF-8 on the CP437 terminal draws each
    // byte, CP437 on the UTF-8 one draws nothing readable.
    ReasonAndAnswer(*door, *caller_);
    ExpectReasonExactly();
    Finish(*door);
  }
}

TEST_F(CharsetE2eTest, AutoWithATerminalThatNeverAnswersIsCp437) {
  PtyCaller caller;
  auto door = Door(caller.slave_path(), "auto");
  ASSERT_TRUE(caller.wait_for("\x1b[6n\xC3\xA9\x1b[6n")) << caller.received();
  ASSERT_TRUE(caller.wait_for("Reason for chat:")) << caller.received();
  caller.send("need a chat\r");
  Sees(*door, "Bleep!", "sysop");
  door->send_keys("Space");
  ASSERT_TRUE(caller.wait_for("\xBA Caf\x82 \xBA")) << caller.received();  // CP437 as it is
  ExpectReasonExactly();
  Finish(*door);
}

TEST_F(CharsetE2eTest, WithoutAnsiAutoDoesNotAsk) {
  host_.caller.attributes = 0;
  host_.write(system_dir_, node_dir_);
  PtyCaller caller;
  auto door = Door(caller.slave_path(), "auto");
  ASSERT_TRUE(caller.wait_for("Reason for chat:")) << caller.received();
  EXPECT_EQ(caller.received().find("\x1b[6n"), std::string::npos);
  caller.send("need a chat\r");
  Sees(*door, "Bleep!", "sysop");
  door->send_keys("Escape");
}

// Copies bytes both ways between two sockets until either side closes.
class Relay {
 public:
  Relay(int a, int b) : thread_([this, a, b] { run(a, b); }) {}
  ~Relay() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run(int a, int b) {
    while (!stop_) {
      pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents) continue;
        char buf[4096];
        const ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(a);
          close(b);
          return;
        }
        const int to = i == 0 ? b : a;
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
          if (w <= 0) break;
          done += w;
        }
      }
    }
    close(a);
    close(b);
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int Listen(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 1);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  port = ntohs(addr.sin_port);
  return fd;
}

int Accept(int listener) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Debian's telnet in a UTF-8 pane, which takes a form feed as a line feed,
// connected through the test to the door's socket (telnet:fd:7).
TEST_F(CharsetE2eTest, TelnetClientInAUtf8PaneIsDetectedAndSeesClearedScreens) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
  int caller_port = 0, door_port = 0;
  const int caller_listener = Listen(caller_port);
  const int door_listener = Listen(door_port);
  auto telnet = std::make_unique<TmuxSession>("telnet -8 -E 127.0.0.1 " + std::to_string(caller_port) +
                                                  "; sleep 100000",
                                              std::map<std::string, std::string>{}, dir_.path());
  const int caller_fd = Accept(caller_listener);
  ASSERT_GE(caller_fd, 0);
  auto door = Door("telnet:fd:7", "auto", "exec 7<>/dev/tcp/127.0.0.1/" + std::to_string(door_port));
  const int door_fd = Accept(door_listener);
  ASSERT_GE(door_fd, 0);
  Relay relay(caller_fd, door_fd);

  ReasonAndAnswer(*door, *telnet);
  ExpectReasonExactly();
  telnet->send_literal("é ü");
  Sees(*door, "é ü", "sysop");
  Sees(*telnet, "é ü", "caller");
  door->send_keys("M-s");
  Sees(*telnet, "░ Anna Caller ░", "caller");
  EXPECT_NE(Row(*telnet, 1).find("░ Joe Sysop ░"), std::string::npos) << telnet->screen_text();
  EXPECT_EQ(telnet->screen_text().find("Café"), std::string::npos) << telnet->screen_text();
  Finish(*door);
  close(caller_listener);
  close(door_listener);
}

}  // namespace
}  // namespace yakka::test
