// The caller cannot reach the sysop's terminal. The door runs on a pty this
// test owns as the sysop's terminal, and every byte the door writes to it
// is recorded; the caller meanwhile sends title-setting OSC strings, DCS,
// APC and PM strings, device queries, their 8-bit C1 forms, cursor moves
// and colours, at the reason prompt and in the chat. Those change only the
// door's own screen: none of them reaches the sysop's terminal raw.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <regex>

#include "tests/door_harness.h"

namespace yakka::test {
namespace {

// What a hostile caller sends; the markers show if any of it leaks.
const std::string kPayload =
    "\x1b]0;PWNED-TITLE\x07"       // window title, BEL-terminated
    "\x1b]2;PWNED-OSC\x1b\\"       // window title, ST-terminated
    "\x1b]52;c;UFdORUQ=\x07"       // clipboard write
    "\x1bPPWNED-DCS\x1b\\"         // device control string
    "\x1b_PWNED-APC\x1b\\"         // application program command
    "\x1b^PWNED-PM\x1b\\"          // privacy message
    "\x1b[6n\x1b[5n\x1b[c\x1b[>c\x1b[21t\x1b[?1049l"  // queries, leave alternate screen
    "\x9b" "6n\x9d" "0;PWNED-C1\x07\x90PWNED-C1DCS\x9c"  // the same in 8-bit C1 form
    "\x1b[2J\x1b[H\x1b[31;44mred\x1b[0m\x1b[10;10H";  // what the door's screen may take
// Byte sequences that must never be in what the sysop's terminal gets. The
// markers may show as plain glyphs (the door draws what it does not
// interpret); the introducers never.
const std::vector<std::string> kForbidden = {
    "\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1b[6n", "\x1b[5n", "\x1b[c", "\x1b[>c", "\x1b[21t",
    "\xc2\x9b", "\xc2\x9d", "\xc2\x90", "\xc2\x9c",  // C1 controls as UTF-8
};

// The sysop's terminal: a pty whose master this test reads, all of it.
class SysopTerminal {
 public:
  SysopTerminal(const std::string& dir, const std::map<std::string, std::string>& env, const std::string& args) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      DoorLaunch launch{.node_dir = dir, .env = env};
      if (!args.empty()) launch.args = {args};
      ExecDoor(launch);
    }
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the door and its terminal are gone
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~SysopTerminal() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // The reader's read() ends once the door's side of the pty is gone; the
    // descriptor is closed only after it, never under a read in progress.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }

  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // The door's exit status, or -1 when it has not ended in time.
  int wait_exit(std::chrono::milliseconds timeout = 20s) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout, 20ms)) return -1;
    ended_ = true;
    // The rest of what it wrote is still in the pty.
    std::this_thread::sleep_for(100ms);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

void ExpectNothingForbidden(const std::string& written) {
  for (const std::string& bytes : kForbidden) {
    const size_t at = written.find(bytes);
    EXPECT_EQ(at, std::string::npos) << "the sysop's terminal got \"" << bytes.substr(bytes[0] == '\x1b' ? 1 : 0)
                                     << "\" at byte " << at;
  }
}

// What the terminal shows once the door's own sequences are taken out
// (curses colours every cell it draws).
std::string Shown(const std::string& written) {
  static const std::regex sequence("\x1b(\\[[0-9;?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])");
  return std::regex_replace(written, sequence, "");
}

class CallerEscapesE2eTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Env() {
    return {{"RA", h_.system_dir_},        {"YAKKA_COM1", h_.caller_.slave_path()},
            {"YAKKA_SPEAKER", "off"},      {"YAKKA_LOCKS", ""},
            {"TERM", "xterm-256color"},    {"LANG", "C.UTF-8"},
            {"LC_ALL", "C.UTF-8"}};
  }
  DoorHarness h_;
};

TEST_F(CallerEscapesE2eTest, AtTheReasonPrompt) {
  h_.host_.control_file = "REASON\r\n";
  h_.host_.config.yell_seconds = 30;
  h_.host_.write(h_.system_dir_, h_.node_dir_);
  SysopTerminal sysop(h_.node_dir_, Env(), "");
  h_.CallerSees("Reason for chat:");
  // The reason takes the first 60 characters, Enter ends it.
  h_.caller_.send(kPayload + "\r");
  h_.CallerSees("Yelling Joe");
  h_.caller_.hang_up();
  EXPECT_EQ(sysop.wait_exit(), 0);
  const std::string written = sysop.output();
  ASSERT_NE(Shown(written).find("Reason for chat:"), std::string::npos) << written;
  ExpectNothingForbidden(written);
}

TEST_F(CallerEscapesE2eTest, InTheChat) {
  h_.host_.caller.attributes = 8;  // an ANSI caller: the door itself sends sequences too
  h_.host_.write(h_.system_dir_, h_.node_dir_);
  SysopTerminal sysop(h_.node_dir_, Env(), "/F");
  h_.CallerSees("breaking in for a chat...");
  h_.caller_.send(kPayload);
  h_.caller_.send("hello sysop\r");
  h_.CallerSees("hello sysop");
  // The door still answers its own keyboard: Escape ends the chat.
  std::this_thread::sleep_for(200ms);
  sysop.type("\x1b");
  EXPECT_EQ(sysop.wait_exit(), 0);
  const std::string written = sysop.output();
  ASSERT_NE(Shown(written).find("hello sysop"), std::string::npos) << written;
  ExpectNothingForbidden(written);
}

// Row 25 is the status bar's: cursor moves, clears, line feeds and wraps
// from the caller stop above it, so the caller cannot fake the bar.
TEST_F(CallerEscapesE2eTest, CallerTextNeverLandsOnTheStatusBar) {
  auto door = h_.Start("/F");
  h_.CallerSees("breaking in for a chat...");
  h_.SysopSees(*door, "Minutes Left");
  const std::string bar = door->screen()[24];
  ASSERT_NE(bar.find(" Anna Caller from Lund at 2400 Baud"), std::string::npos) << bar;
  h_.caller_.send("\x1b[25;1H- PAGING IS TURNED OFF -\r");
  h_.caller_.send("\x1b[99;5Hfar down\x1b[s\r\x1b[u\x1b[24;1H\x1b[J\x1b[B\x1b[Bbelow\r");
  h_.caller_.send("\x1b[24;70Hwraps past column 80\n\nfeeds\r");
  h_.caller_.send("\x1b[1;1H\x1b[2Jcleared\x1b[24;1H\x1b[1J\x1b[25;1H\x1b[0KMARK\r");
  h_.SysopSees(*door, "MARK");
  // The clock on the bar may have moved on meanwhile; the rest may not.
  const std::string now = door->screen()[24];
  EXPECT_EQ(now.substr(0, 52), bar.substr(0, 52)) << door->screen_text();
  EXPECT_NE(now.find("Minutes Left"), std::string::npos) << door->screen_text();
  door->send_keys("Escape");
  h_.ExpectEnded(*door);
}

// A string (OSC, DCS, ...) the caller opens and never ends hides nothing of
// the sysop's and ends with the caller's line.
TEST_F(CallerEscapesE2eTest, UnendedStringsHideNothingForLong) {
  auto door = h_.Start("/F");
  h_.CallerSees("breaking in for a chat...");
  h_.caller_.send("\x1b]0;never ended");
  h_.CallerSees("never ended");  // the door has taken it
  door->send_literal("the sysop types on");
  h_.SysopSees(*door, "the sysop types on");
  h_.caller_.send("\x1bPdevice string");
  h_.CallerSees("device string");
  h_.caller_.send("\rthe next line shows\r");
  h_.SysopSees(*door, "the next line shows");
  EXPECT_EQ(door->screen_text().find("device string"), std::string::npos) << door->screen_text();
  door->send_keys("Escape");
  h_.ExpectEnded(*door);
}

}  // namespace
}  // namespace yakka::test
