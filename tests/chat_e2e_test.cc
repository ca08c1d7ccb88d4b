// Chats through the real door in forced mode: the sysop's console in tmux,
// the caller on a pty at 2400 baud, the host BBS's files built byte by byte.
// What the caller receives is compared byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <map>
#include <memory>
#include <string>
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

// The colour strings below are built from this one, so it must stay above them: globals in one
// source file are initialised in the order they are written.
const std::string kEsc = "\x1b";
// Every colour starts with 0, a reset, so it doesn't depend on what was set before. The 1 is the
// bright bit: 14 is 8 plus brown 6, which ANSI writes as 1;33, and 11 is 8 plus cyan 3, written as
// 1;36.
const std::string kSysop = kEsc + "[0;1;33;40m";   // 14 on 0
const std::string kCaller = kEsc + "[0;1;36;40m";  // 11 on 0
const std::string kSystem = kEsc + "[0;1;31;40m";  // 12 on 0
const std::string kPlain = kEsc + "[0;37;40m";     // 7 on 0
const std::string kWhite = kEsc + "[0;1;37;40m";   // 15 on 0
// A form feed to an ANSI caller: the clear and home follow it.
const std::string kClear = "\f" + kEsc + "[2J" + kEsc + "[H";

// Row comes first and both count from 1, so At(2, 1) is ESC[2;1H, the start of the second row.
std::string At(int row, int col) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

class ChatE2eTest : public ::testing::Test {
 protected:
  // Both paths are made from dir_, which works because dir_ is declared before them.
  ChatE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.baud = 2400;
    // Start puts this directory at the front of the door's PATH, so what Script writes here is
    // found ahead of an installed program of the same name.
    mkdir(dir_.file("bin").c_str(), 0700);
  }

  // Starts the door in forced mode and waits until the chat has begun:
  // `ready` is the last text the start of the chat sends.
  void Start(const std::string& control_file, const std::string& ready,
             const std::string& line_path = "") {
    // The host's files have to be on disk before the door starts. Files a test adds itself, such
    // as YAKKA.ABV, are written before Start for the same reason.
    host_.control_file = control_file;
    host_.write(system_dir_, node_dir_);
    // The door's line is the fixture's own pty unless the test names another. The stty output goes
    // to the parent of the node directory, where the shell test reads it as stty.txt.
    door_ = StartDoor({
        .node_dir = node_dir_,
        .system_dir = system_dir_,
        .line = line_path.empty() ? caller_.slave_path() : line_path,
        .forced = true,
        .env = {{"PATH", dir_.file("bin") + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")},
                {"SHELL", dir_.file("bin") + "/test-shell"}},
        .after = "stty -a > ../stty.txt",
    });
    // With a line of the test's own, nothing arrives on caller_ and a wait here would time out;
    // that test reads its line itself. Clearing lets the first CallerGets start from an empty
    // buffer.
    if (line_path.empty()) {
      CallerSees(ready);
      caller_.clear_received();
    }
    // The sysop's side is compared as screen text, which has no escape sequences or line ends, so
    // these are taken out of the text first.
    SysopSees(StripColours(ready));
  }

  // Drops CR, LF and escape sequences that end in m or H: kPlain + "hi\r\n" gives "hi". A sequence
  // with another final letter would swallow the text up to the next m or H, so `ready` texts must
  // keep to colours and cursor positions.
  static std::string StripColours(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      // The inner loop stops on the final letter, and the outer loop's ++i then steps over it.
      if (text[i] == '\x1b') {
        while (i < text.size() && text[i] != 'm' && text[i] != 'H') ++i;
        continue;
      }
      if (text[i] != '\r' && text[i] != '\n') plain += text[i];
    }
    return plain;
  }

  // The assertion returns from this helper alone; the test that called it goes on to its next
  // line, with the failure recorded.
  void CallerSees(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(CallerSaw(caller_, text, timeout));
  }
  // Waits for `expected` and checks it is all the caller received.
  void CallerGets(const std::string& expected) {
    // The wait is satisfied as soon as the text is somewhere in the buffer. The comparison after
    // it catches bytes before or behind the text, and the clearing makes the next call start from
    // nothing.
    CallerSees(expected);
    EXPECT_EQ(caller_.received(100ms), expected);
    caller_.clear_received();
  }
  void SysopSees(const std::string& text) { ASSERT_TRUE(SysopSaw(*door_, text)); }
  // Rows count from 1, as on the terminal, and a row outside the screen gives an empty string.
  // This takes the screen as it is now without waiting, so a test first waits with SysopSees for
  // the last text it needs.
  std::string SysopRow(int row) {
    const std::vector<std::string> rows = door_->screen();
    std::string text = row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : "";
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The bar is on row 25, and its 2400 is the baud rate set in the constructor.
  void StatusBarIntact() {
    EXPECT_NE(SysopRow(25).find("Anna Caller from Lund at 2400 Baud"), std::string::npos)
        << door_->screen_text();
  }
  // Ends the chat from the sysop's side. The capture starts at the beginning of the pane's history
  // (-S -), so the closing message is found even if it has scrolled off.
  void Finish() {
    door_->send_keys("Escape");
    ASSERT_EQ(door_->wait_exit(), 0) << door_->screen_text();
    const std::string screen = door_->tmux("capture-pane -p -S - -t 0");
    ASSERT_NE(screen.find("door ended: 0"), std::string::npos) << screen;
  }
  void Script(const std::string& name, const std::string& body) {
    const std::string path = dir_.file("bin/" + name);
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // on disk before it is made executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0700);
  }
  // Gives the log's lines without their first 12 characters, so tests needn't know what stands
  // there. Every line must be at least 12 long. With `at` 0 and `end` 26 the text is the 14
  // characters from 12 on, the length of "YAKKA Finished", and the next line starts at 28.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    const std::string log = dir_.read("ra/YAKKA.LOG");
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      texts.push_back(log.substr(at + 12, end - at - 12));
      at = end + 2;
    }
    return texts;
  }

  // Members are destroyed in reverse order: door_ goes first, then the caller's pty, and the
  // directory they work in last.
  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
  std::unique_ptr<TmuxSession> door_;
};

const std::string kReady = "ANSI Graphics enabled\r\n";

TEST_F(ChatE2eTest, TypingWrapAndBackspaceReachBothSides) {
  Start("", kReady);
  door_->send_literal("hello");
  CallerGets(kSysop + "hello");
  caller_.send("hi\bx\r");
  // A change of typist brings a new line and the new colour. The backspace is echoed as back,
  // blank, back, which leaves "hx" on row 5.
  CallerGets("\r\n" + kCaller + "hi\b \bx\r\n");
  caller_.send(std::string(74, 'a') + " wxyzq");
  // 74 letters, a space and "wxyz" fill 79 columns, so the q no longer fits. Five backspaces and
  // five blanks take away "wxyz" and the space before it, and the word starts again on the next
  // row with its q.
  CallerGets(std::string(74, 'a') + " wxyz" + "\b\b\b\b\b     \r\nwxyzq");
  // Escape from the caller ends nothing, and a reset of hers reaches
  // neither screen: both show the "!" only.
  caller_.send("\x1b" "c!");
  CallerGets("!");
  SysopSees("wxyzq!");
  EXPECT_EQ(SysopRow(3), "ANSI Graphics enabled");
  EXPECT_EQ(SysopRow(4), "hello");
  EXPECT_EQ(SysopRow(5), "hx");
  EXPECT_EQ(SysopRow(6), std::string(74, 'a'));
  EXPECT_EQ(SysopRow(7), "wxyzq!");
  StatusBarIntact();
  Finish();
}

TEST_F(ChatE2eTest, TurnChangesWithAutoprompt) {
  Start("AUTOPROMPT\r\n", "Autoprompting is activated\r\n\r\n");
  door_->send_literal("hi");
  CallerGets("\r\n" + kSystem + "[Joe]\r\n" + kSysop + "hi");
  caller_.send("yo");
  CallerGets("\r\n\r\n" + kSystem + "[Anna]\r\n" + kCaller + "yo");
  // The rows below are read without waiting, so the last text has to be on the screen first.
  SysopSees("yo");
  door_->save_picture(Artefact("chat-full.svg"));  // the guide's
  const char* rows[] = {"", "[Joe]", "hi", "", "[Anna]", "yo"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SysopRow(6 + i), rows[i]) << door_->screen_text();
  Finish();
}

const std::string kShade = "\xe2\x96\x91";  // code 176 as the sysop's terminal shows it

TEST_F(ChatE2eTest, SplitScreenWindowRunsFull) {
  Start("SPLITSCREEN\r\n", At(2, 1) + kPlain);
  door_->send_literal("hi");
  CallerGets(At(2, 1) + kSysop + "hi");
  std::string lines;
  // Eleven lines fill the caller's window, rows 14 to 24, and the return after "l24" runs it full.
  for (int row = 14; row <= 24; ++row) lines += "l" + std::to_string(row) + "\r";
  caller_.send(lines + "z");
  // The last line moves to the window's top, padded from 3 to 79 columns to cover the old text
  // there. Rows 15 to 24 are then cleared one by one, and the z lands on row 15.
  CallerSees(At(14, 1) + kCaller + "l24" + std::string(76, ' ') + At(15, 1) + kEsc + "[K");
  CallerSees(At(24, 1) + kEsc + "[K" + At(15, 1) + "z");
  SysopSees("z");
  door_->save_picture(Artefact("chat-split.svg"));  // the guide's
  EXPECT_EQ(SysopRow(2), "hi");
  EXPECT_EQ(SysopRow(14), "l24");
  EXPECT_EQ(SysopRow(15), "z");
  for (int row = 16; row <= 24; ++row) EXPECT_EQ(SysopRow(row), "") << door_->screen_text();
  EXPECT_NE(SysopRow(1).find(kShade + " Joe Sysop " + kShade), std::string::npos);
  EXPECT_NE(SysopRow(13).find(kShade + " Anna Caller " + kShade), std::string::npos);
  StatusBarIntact();
  Finish();
}

TEST_F(ChatE2eTest, EachSwitchKeyAnswersBothSides) {
  Start("", kReady);
  const struct {
    const char* keys;
    std::string caller_gets;
  } steps[] = {
      {"M-p", kSystem + "[AUTOPROMPT ON]\r\n" + kSysop},
      {"M-p", kSysop},
      {"M-a", kSystem + "[ABBREVIATIONS ON]\r\n" + kSysop},
      {"M-c", kSystem + "[CAPTURE ON]\r\n" + kSysop},
      {"M-c", kSystem + "[CAPTURE OFF]\r\n" + kSysop},
      {"M-g", kSystem + "[ANSI OFF]\r\n"},
      {"M-s", "\aSplit-screen works only in ANSI-Mode\r\n"},
      {"M-g", kSystem + "[ANSI ON]\r\n" + kSysop},
      {"M-s", kSystem + kClear + "Split-Screen terminated...\r\n\r\n" + kSysop},
      {"M-w", kClear + kSysop},
      {"Home", kSysop},  // only a local beep
  };
  // The steps share one chat, so their order matters: M-s is refused while the M-g before it has
  // ANSI off, and works once the second M-g has turned it on. With ANSI off no colour follows the
  // texts; otherwise an answer ends by restoring the sysop's colour.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    // The bell at the start of the expected text marks the refused M-s, which is pressed once. The
    // other is pressed twice, and the table holds what the second press sends.
    if (std::string(step.keys) == "M-s" && step.caller_gets[0] != '\a') {
      // Into split-screen first: the set-up, then the way back.
      door_->send_keys("M-s");
      CallerSees(At(2, 1) + kPlain + kSysop);
      caller_.clear_received();
    }
    door_->send_keys(step.keys);
    CallerGets(step.caller_gets);
  }
  // The local windows: the caller is asked to wait, the sysop sees the window.
  door_->send_keys("M-i");
  CallerGets(kSystem + "One moment please...\r\n");
  SysopSees("Anna Caller");
  door_->send_keys("x");
  CallerGets(kSysop);
  door_->send_keys("M-k");
  CallerGets(kSystem + "One moment please...\r\n");
  SysopSees("ALT");
  door_->send_keys("x");
  CallerGets(kSysop);
  // Waiting for the chat text to be back on the screen comes first; otherwise the help window's
  // "ALT-" could still be there when its absence is checked.
  SysopSees("One moment please...");
  EXPECT_EQ(door_->screen_text().find("ALT-"), std::string::npos) << door_->screen_text();
  StatusBarIntact();
  Finish();
}

// Alt with the keys that are no letters, the function keys past F10 and
// the modified F-keys and arrows are extended keys outside the key table:
// a local beep and the command tail, never the end of the chat or the
// plain key's action.
TEST_F(ChatE2eTest, KeysOutsideTheTableOnlyBeep) {
  // F1 gets a command that leaves a file behind, so a modified F1 taken for the plain key would
  // show at the end of the test.
  Start("FKEY 1 touch " + dir_.file("f1-ran") + "\r\n", kReady);
  SysopSees("40 Minutes Left");
  const char* keys[] = {"M-1", "M-0",  "M-Space", "M-Enter", "M--",  "M-=",  "M-BSpace", "M-,",
                        "M-/", "M-.", "F11",     "F12",     "S-F1", "C-F1", "M-F1",     "C-F10",
                        "S-Up", "C-Up", "M-Up",    "C-Down"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    door_->send_keys(key);
    CallerGets(kSysop);
    ASSERT_TRUE(door_->running());
  }
  door_->send_literal("ok");
  CallerGets("ok");
  // Still 40 minutes: the modified arrows did not act as Up and Down, which change this number.
  EXPECT_NE(SysopRow(25).find("40 Minutes Left"), std::string::npos) << SysopRow(25);
  EXPECT_FALSE(dir_.exists("f1-ran"));
  Finish();
}

TEST_F(ChatE2eTest, AbbreviationsAndMacros) {
  dir_.write("ra/YAKKA.ABV", "BRB\r\nbe right back\r\nsee ya\r\nSee you later!\r\nlong\r\n"
                             "one two three four five\r\n");
  Start("ABBREVIATIONS\r\n", kReady);
  // What removing n typed characters sends: wipe(3) is three backspaces, three blanks and three
  // backspaces, leaving the cursor where the word began.
  auto wipe = [](size_t n) {
    return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
  };
  caller_.send("ok brb ");
  // The file says BRB and the caller types brb, so case doesn't matter. The space that ends the
  // word is sent after the replacement.
  CallerGets(kCaller + "ok brb" + wipe(3) + "be right back ");
  caller_.send("see ya\r");
  // An abbreviation may hold a space, and Enter triggers it as a space does.
  CallerGets("see ya" + wipe(6) + "See you later!\r\n");
  caller_.send("/fn ");
  CallerGets("/fn" + wipe(3) + "Anna ");
  caller_.send("/t ");
  const std::string wiped = "/t" + wipe(2);
  const size_t whole = wiped.size() + 9;  // hh:mm:ss and the space
  const auto end = std::chrono::steady_clock::now() + 10s;
  // The time can't be known in advance, so this waits for the length instead of a text: 8
  // characters of time and a space after the wiped "/t". The deadline keeps a missing answer from
  // hanging the test.
  while (caller_.received(20ms).size() < whole && std::chrono::steady_clock::now() < end) {
  }
  ASSERT_EQ(caller_.received().substr(0, wiped.size()), wiped);
  const std::string after = caller_.received().substr(wiped.size());
  EXPECT_TRUE(std::regex_match(after, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9] "))) << after;
  caller_.clear_received();
  caller_.send("\r" + std::string(70, 'a') + " long ");
  // The replacement wraps as typed words do. After 70 letters and a space the cursor has passed 71
  // columns, "one two " brings it to 79, and "three" goes to the next row.
  CallerGets("\r\n" + std::string(70, 'a') + " long" + wipe(4) + "one two " + "\r\n" +
             "three four five ");
  SysopSees("three four five");
  Finish();
}

TEST_F(ChatE2eTest, CaptureHoldsWhatWasSentFromThePagingOn) {
  Start("CAPTURE\r\n", "Capture is activated\r\n\r\n");
  door_->send_literal("hi");
  door_->send_keys("Enter");
  CallerGets(kSysop + "hi\r\n");
  caller_.send("yo\r");
  CallerGets(kCaller + "yo\r\n");
  door_->send_literal("x");
  CallerGets(kSysop + "x");
  // The file is read after the door has ended, so the unfinished line "x" has to be in it too.
  Finish();
  const std::string file = dir_.read("ra/YAKKA.CAP");
  EXPECT_NE(file.find("Hello Anna, this is Joe breaking in for a chat...\r\n"), std::string::npos);
  EXPECT_NE(file.find("Capture is activated\r\n"), std::string::npos);
  EXPECT_NE(file.find(kSysop + "hi\r\n" + kCaller + "yo\r\n" + kSysop + "x"), std::string::npos)
      << file;
}

// The sysop moves the capture away mid-chat, then removes the new one: the
// chat goes on each time in a new YAKKA.CAP, never in the moved file.
TEST_F(ChatE2eTest, CaptureMovedAndRemovedGoesOnInANewFile) {
  Start("CAPTURE\r\n", "Capture is activated\r\n\r\n");
  const std::string capture = dir_.file("ra/YAKKA.CAP"), moved = dir_.file("ra/YAKKA.OLD");
  // The door writes a line once the next text is sent; the file catches up soon after.
  auto holds = [&](const std::string& text) {
    // The file is missing between the move or removal and the door's next write, so its existence
    // is checked before each read.
    return WaitUntil([&] { return dir_.exists("ra/YAKKA.CAP") && dir_.read("ra/YAKKA.CAP").find(text) != std::string::npos; });
  };
  door_->send_literal("one");
  door_->send_keys("Enter");
  CallerGets(kSysop + "one\r\n");
  caller_.send("two\r");
  CallerGets(kCaller + "two\r\n");
  // "one" is written once "two" is sent, while "two" itself is still held back. Moving the file
  // now leaves "one" in the old file and sends "two" to the new one.
  ASSERT_TRUE(holds("one\r\n"));
  ASSERT_EQ(std::rename(capture.c_str(), moved.c_str()), 0);
  door_->send_literal("three");
  door_->send_keys("Enter");
  CallerGets(kSysop + "three\r\n");
  // Sending "three" wrote "two" to the second file, which is removed next. The third file
  // therefore begins with "three".
  ASSERT_TRUE(holds("two\r\n"));
  ASSERT_EQ(std::remove(capture.c_str()), 0);
  caller_.send("four\r");
  CallerGets(kCaller + "four\r\n");
  Finish();
  const std::string old_file = dir_.read("ra/YAKKA.OLD"), file = dir_.read("ra/YAKKA.CAP");
  EXPECT_NE(old_file.find("one\r\n"), std::string::npos) << old_file;
  EXPECT_EQ(old_file.find("two"), std::string::npos) << old_file;
  EXPECT_TRUE(file.starts_with(kSysop + "three\r\n" + kCaller + "four\r\n")) << file;
}

TEST_F(ChatE2eTest, ArrowsChangeTheMinutesUpToTheWriteBack) {
  Start("", kReady);
  SysopSees("40 Minutes Left");
  door_->send_keys("Up");
  SysopSees("41 Minutes Left");
  door_->send_keys("Up");
  SysopSees("42 Minutes Left");
  door_->send_keys("Down");
  SysopSees("41 Minutes Left");
  CallerGets(kSysop + kSysop + kSysop);  // nothing but the command tails
  Finish();
  const std::string exit_info = dir_.read("node/EXITINFO.BBS");
  // Two Ups and a Down make 41 of the 40 minutes at the start. Used and left must still agree with
  // each other: 19 and 41 make 60.
  EXPECT_EQ(Le16At(exit_info, kExitMinutesUsed), 19);
  EXPECT_EQ(Le16At(exit_info, kExitMinutesLeft), 41);
}

// A caller's pty whose slave the test lets go once the door has it, so the
// door closing its side shows as the hang-up it is.
class DroppablePty {
 public:
  DroppablePty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios tio{};
    tcgetattr(slave_, &tio);
    // Raw mode turns off echo and line-end translation, so the master reads the bytes just as the
    // door wrote them.
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    // Programs started by the test must not inherit these descriptors: a copy of the slave left
    // open elsewhere would keep the line from hanging up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = name;
  }
  ~DroppablePty() {
    if (slave_ >= 0) close(slave_);
    close(master_);
  }
  const std::string& path() const { return path_; }
  // Call this once the door has opened the slave, for instance after its first text was read;
  // earlier, the line would already count as hung up. The -1 keeps the destructor from closing the
  // descriptor twice.
  void let_go() {
    close(slave_);
    slave_ = -1;
  }
  // Reads until `text` came; with `until_hang_up`, on until the line drops.
  bool read(const std::string& text, bool until_hang_up) {
    // One deadline of 10 seconds covers the whole read. With `until_hang_up`, a text that came
    // without the line dropping still gives false.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (!until_hang_up && received.find(text) != std::string::npos) return true;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      // The :: is needed because the member read hides the system call.
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        received.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EIO) {
        // On Linux, reading the master gives EIO once the last slave descriptor is closed and the
        // buffered output is used up, so nothing more can come and the text is judged now.
        return received.find(text) != std::string::npos;  // hung up
      }
    }
    return false;
  }
  std::string received;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST_F(ChatE2eTest, HangUpDropsTheCallAfterItsText) {
  DroppablePty line;
  Start("", kReady, line.path());
  ASSERT_TRUE(line.read(kReady, false)) << line.received;
  // The door has sent its first text, so it holds the line itself. From here its closing of the
  // line is the last one and shows as a hang-up.
  line.let_go();
  line.received.clear();
  door_->send_literal("bye");
  SysopSees("bye");
  door_->send_keys("M-h");
  ASSERT_TRUE(line.read(kWhite + kClear + "Joe has disconnected this connection...\r\n", true))
      << line.received;
  ASSERT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  const std::vector<std::string> log = LogTexts();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Joe Sysop has terminated the connection with Anna Caller");
  EXPECT_EQ(log.back(), "YAKKA Finished");
  const std::string exit_info = dir_.read("node/EXITINFO.BBS");
  EXPECT_EQ(static_cast<uint8_t>(exit_info.at(kExitWantsChat)), 0);
  EXPECT_EQ(Le16At(exit_info, kExitPageCount), 1);
}

TEST_F(ChatE2eTest, LockOutAddsTheNameToTheTrashcan) {
  dir_.write("ra/TRASHCAN.CTL", "Somebody Else\r\n");
  Start("", kReady);
  caller_.send("why");
  // Leaves the cursor in the middle of a line, which is why the lock-out text below starts with a
  // line end.
  CallerGets(kCaller + "why");
  door_->send_keys("M-l");
  CallerSees("\r\n" + kWhite + kClear + "Joe has locked you out of his system...\r\n");
  ASSERT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  EXPECT_EQ(dir_.read("ra/TRASHCAN.CTL"), "Somebody Else\r\nAnna Caller\r\n");
  const std::vector<std::string> log = LogTexts();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Joe Sysop has locked out Anna Caller");
}

TEST_F(ChatE2eTest, LockOutStartsALineOfItsOwn) {
  dir_.write("ra/TRASHCAN.CTL", "Bad User");  // no line end after the last name
  Start("", kReady);
  door_->send_keys("M-l");
  CallerSees("Joe has locked you out of his system...\r\n");
  ASSERT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  // The missing line end is added before the name, so the two names don't run together.
  EXPECT_EQ(dir_.read("ra/TRASHCAN.CTL"), "Bad User\r\nAnna Caller\r\n");
}

TEST_F(ChatE2eTest, ShellAndEditorGetTheTerminalAndGiveItBack) {
  // Both scripts wait for a line from the sysop, which shows that the keyboard is theirs while
  // they run. They write to the parent of the node directory, where the test reads the results.
  Script("test-shell", "echo IN THE SHELL; read answer; echo \"$answer\" > ../shell-said\n");
  // $# is the number of arguments, so "EDITING 0" below means the editor was started without any.
  Script("YAKKAEDT", "echo EDITING $#; read answer; echo edited > ../edited\n");
  Start("", kReady);
  door_->send_literal("before");
  CallerGets(kSysop + "before");
  door_->send_keys("M-j");
  CallerGets("\r\n" + kSystem + "Joe has shelled to DOS, one moment please...\r\n");
  SysopSees("Type 'EXIT' to return...");
  SysopSees("IN THE SHELL");
  door_->send_literal("exit");
  door_->send_keys("Enter");
  CallerGets(kPlain + kSystem + "Joe has returned from DOS...\r\n" + kSysop);
  SysopSees("Joe has shelled to DOS");
  EXPECT_EQ(dir_.read("shell-said"), "exit\n");
  // The chat text from before the shell is back on its old row.
  EXPECT_EQ(SysopRow(4), "before");
  StatusBarIntact();

  door_->send_keys("M-e");
  CallerGets(kSystem + "One moment please...\r\n");
  SysopSees("EDITING 0");
  door_->send_keys("Enter");
  CallerGets(kPlain + kSystem + "Joe has returned from DOS...\r\n" + kSysop);
  EXPECT_EQ(dir_.read("edited"), "edited\n");
  SysopSees("Joe has returned from DOS...");
  StatusBarIntact();
  // The keyboard is the door's again.
  door_->send_literal("z");
  // No colour comes before the z, as the return from the editor has already restored the sysop's.
  CallerGets("z");
  Finish();
  const std::string stty = dir_.read("stty.txt");
  // stty writes a setting that is off with a minus, as in -icanon, so the space in front makes
  // sure it is on. For echo the space behind also keeps echoe and echok from matching.
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

}  // namespace
}  // namespace yakka::test
