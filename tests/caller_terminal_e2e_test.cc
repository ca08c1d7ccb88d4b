// The demo's caller terminal in tmux, with the test as the door on the
// pty's slave side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;
using yakka::test::ShellQuote;
using yakka::test::TempDir;
using yakka::test::TmuxSession;

// The door's side: the slave named in the path file, raw.
class DoorSide {
 public:
  // The terminal under test names the slave in the file after it starts, so the file may be
  // missing or still empty; the loop retries every 20 ms for up to 10 seconds. When no path
  // appears, the open fails and ok() is false.
  explicit DoorSide(const std::string& path_file) {
    auto end = std::chrono::steady_clock::now() + 10s;
    std::string path;
    while (path.empty() && std::chrono::steady_clock::now() < end) {
      std::ifstream in(path_file);
      std::getline(in, path);
      if (path.empty()) std::this_thread::sleep_for(20ms);
    }
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode stops the line discipline from echoing input back to the terminal and from turning
    // the carriage return of Enter into a newline, which the byte comparison relies on.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~DoorSide() { hang_up(); }
  bool ok() const { return fd_ >= 0; }
  void send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  // Reads until `count` bytes came or the caller went away.
  std::string read(size_t count, bool* gone = nullptr) {
    std::string got;
    if (gone) *gone = false;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno == EIO) {
        // Once the master side is closed, a read on the slave gives end of file or EIO, and both
        // count as the caller leaving.
        if (gone) *gone = true;
        break;
      }
    }
    return got;
  }
  // Closing the slave is what the terminal sees as a hang-up; the -1 lets the destructor call this
  // again without effect.
  void hang_up() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string Command() {
  std::string bin = std::string(YAKKA_BIN_DIR) + "/caller-terminal";
  // The terminal's settings before and after, to see they come back.
  return "sh -c " + ShellQuote("stty -g > before; " + ShellQuote(bin) + " line.path; stty -g > after");
}

TEST(CallerTerminal, ShowsCp437TypesBackAndEndsOnHangUp) {
  TempDir dir;
  TmuxSession tmux(Command(), {}, dir.path());
  DoorSide door(dir.file("line.path"));
  ASSERT_TRUE(door.ok());
  ASSERT_TRUE(tmux.wait_for("Ctrl-]"));
  // In code page 437 the bytes c9 cd cd bb are ╔══╗, 82 is é and 9c is £.
  door.send("\f\x1b[1;33m\xc9\xcd\xcd\xbb Caf\x82 \x9c\x1b[0m\r\n");
  ASSERT_TRUE(tmux.wait_for("╔══╗ Café £"));
  EXPECT_EQ(tmux.screen().front(), "╔══╗ Café £");  // the form feed cleared the screen
  EXPECT_NE(tmux.screen_with_attributes().find("\x1b[1m"), std::string::npos);

  tmux.send_literal("né½");
  tmux.send_keys("BSpace");
  tmux.send_keys("Enter");
  // Three characters, Backspace and Enter make five bytes: n, 82 for é, ab for ½, then 08 and 0d.
  EXPECT_EQ(door.read(5), "n\x82\xab\b\r");

  door.hang_up();
  ASSERT_TRUE(tmux.wait_for("[caller-terminal: the door hung up]"));
  EXPECT_EQ(tmux.wait_exit(), 0);
  // The after file is written once the terminal has ended, so this comparison must follow
  // wait_exit.
  EXPECT_EQ(dir.read("after"), dir.read("before"));
}

TEST(CallerTerminal, EscapeKeyHangsUpOnTheDoor) {
  TempDir dir;
  TmuxSession tmux(Command(), {}, dir.path());
  DoorSide door(dir.file("line.path"));
  ASSERT_TRUE(door.ok());
  ASSERT_TRUE(tmux.wait_for("Ctrl-]"));
  tmux.send_keys("C-]");
  bool gone = false;
  // No key but the hang-up one was typed, so the read should end by the hang-up; a timeout would
  // leave gone false.
  door.read(1, &gone);
  EXPECT_TRUE(gone);
  ASSERT_TRUE(tmux.wait_for("[caller-terminal: you hung up]"));
  EXPECT_EQ(tmux.wait_exit(), 0);
  EXPECT_EQ(dir.read("after"), dir.read("before"));
}

}  // namespace
