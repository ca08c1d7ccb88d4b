// yakkatsr as the sysop runs it: installed from a terminal, popped up with
// --pop or Alt+Space from the keyboard device, removed with /U. The screen
// is a file in the layout of /dev/vcsa, or the real virtual console.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_launch.h"
#include "tests/support/private_etc.h"
#include "tests/support/little_endian.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;
using yakka::test::ChildUser;
using yakka::test::CommandResult;
using yakka::test::Le16;
using yakka::test::Le32;
using yakka::test::ReadFile;
using yakka::test::ResidentViewerPid;
using yakka::test::RunCommand;
using yakka::test::ShellQuote;
using yakka::test::StartChild;
using yakka::test::TempDir;
using yakka::test::TmuxSession;
using yakka::test::UsePrivateEtc;
using yakka::test::WaitUntil;
using yakka::test::WriteFile;

// Run and the terminal test put this path into shell command lines without quoting, so the build
// directory must hold no spaces or shell characters.
const std::string kBinary = std::string(YAKKA_BIN_DIR) + "/yakkatsr";
constexpr char kVersion[] = "YAKKATSR V3.10 (05/23/91)";

// True when `same` holds throughout `span` (to see that nothing happens).
bool StaysFor(const std::function<bool()>& same, std::chrono::milliseconds span) {
  // The condition is sampled about every 5 ms, so a change that comes and goes between two samples
  // is not seen. It suits screen changes that last far longer than that.
  auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    if (!same()) return false;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, so the condition is checked at least once even for a span of
  // zero.
  return same();
}

// A screen in the /dev/vcsa layout: header rows, cols, cursor x, cursor y,
// then a known glyph and attribute in every cell.
std::string ScreenBytes(int rows = 25, int cols = 80) {
  // The casts are needed because an int may not narrow to char inside braces. With the defaults
  // the result is 4 + 2 * 25 * 80 = 4004 bytes.
  std::string bytes{static_cast<char>(rows), static_cast<char>(cols), 12, 5};
  for (int i = 0; i < rows * cols; ++i) {
    // 80 is not a multiple of 26, so each row of the default width starts two letters after the
    // one above (row 0 with a, row 1 with c). A screen shifted by one row therefore never compares
    // equal.
    bytes += static_cast<char>('a' + i % 26);
    // Rows run through 0x07, 0x17 up to 0x77 and then start again. The low digit stays 7, so no
    // cell of the background can be mistaken for the pop-up's 0x1F.
    bytes += static_cast<char>(0x07 + (i / cols) % 8 * 0x10);
  }
  return bytes;
}

// Interleaves the text with one attribute as the screen stores it, glyph first: 80 characters give
// the 160 bytes of a whole 80-column row.
std::string Cells(const std::string& text, uint8_t attribute) {
  std::string pairs;
  for (char c : text) {
    pairs += c;
    pairs += static_cast<char>(attribute);
  }
  return pairs;
}

// Fills to the pop-up's 80 columns. A longer text would be cut to 80, not left long.
std::string Pad(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Rows count from 0 and the width comes from the header, read as unsigned so that widths above 127
// stay positive. On an 80-column screen row 23 starts at byte 4 + 2 * 23 * 80 = 3684 and is 160
// bytes long.
std::string Row(const std::string& screen, int row) {
  int cols = static_cast<unsigned char>(screen[1]);
  return screen.substr(4 + 2 * static_cast<size_t>(row) * static_cast<size_t>(cols), 2 * static_cast<size_t>(cols));
}

// YAKKA.RSN as the door writes it.
std::string RsnRecord(const std::string& first, const std::string& second) {
  // Each line is a length byte followed by 80 bytes filled with spaces, so a record has 162 bytes.
  // Neither text may exceed 80 characters, because the fill count is an unsigned subtraction that
  // would wrap round. An empty text gives length 0 and 80 spaces.
  std::string bytes;
  for (const std::string* text : {&first, &second}) {
    bytes += static_cast<char>(text->size());
    bytes += *text + std::string(80 - text->size(), ' ');
  }
  return bytes;
}

// struct input_event of x86_64, little-endian: timeval, type, code, value.
std::string InputEvent(int type, int code, int value) {
  // The 16 bytes are the timeval, zero but for its first byte; type, code and value bring the
  // event to 24 bytes.
  std::string e(16, '\0');
  e[0] = 0x10;
  return e + Le16(type) + Le16(code) + Le32(static_cast<uint32_t>(value));
}

// Presses the modifiers in order, presses and releases Space (key code 57), then releases the
// modifiers, with a sync event (type 0) after every key event. Chord({56}) is thus 8 events: Alt
// down, Space down, Space up, Alt up, each with its sync.
std::string Chord(std::initializer_list<int> modifiers) {
  std::string bytes;
  for (int m : modifiers) bytes += InputEvent(1, m, 1) + InputEvent(0, 0, 0);
  bytes += InputEvent(1, 57, 1) + InputEvent(0, 0, 0) + InputEvent(1, 57, 0) + InputEvent(0, 0, 0);
  for (int m : modifiers) bytes += InputEvent(1, m, 0) + InputEvent(0, 0, 0);
  return bytes;
}

// Gives each test its own temporary directory, screen file and socket id, handed to yakkatsr
// through the environment, so that a copy left by one test cannot answer another.
class ResidentTest : public ::testing::Test {
 protected:
  ResidentTest() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one process.
    id_ = "YAKKATSR-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    WriteFile(screen_path(), ScreenBytes());
    env_ = {{"YAKKATSR_ID", id_},
            {"YAKKATSR_SCREEN", screen_path()},
            {"YAKKATSR_KEYBOARD", ""},
            {"RA", dir_.path()}};
  }

  // The resident copy is detached and would outlive the test. It is asked to leave first, which
  // fails harmlessly when none is installed, and is killed only if it still holds the socket. The
  // members are destroyed after this body, so the screen file still exists while the copy ends.
  ~ResidentTest() override {
    Run("/U");
    pid_t pid = ResidentPid();
    if (pid > 0) kill(pid, SIGKILL);
  }

  std::string screen_path() const { return dir_.file("vcsa"); }
  std::string screen() const { return ReadFile(screen_path()); }

  // Built anew from env_ for each command, so a test that changes a setting must do so before the
  // Run that installs the copy. env adds these values to the inherited environment and does not
  // clear the rest.
  std::string EnvPrefix() const {
    std::string prefix = "env";
    for (const auto& [k, v] : env_) prefix += " " + ShellQuote(k + "=" + v);
    return prefix;
  }

  // Runs yakkatsr with its output on a pipe, so the texts come plain.
  CommandResult Run(const std::string& args) const {
    // Standard error is merged into the output, so the tests compare everything the program says,
    // on either stream.
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && " + EnvPrefix() + " " + kBinary + " " + args +
                      " </dev/null 2>&1");
  }

  // The leading zero byte makes this a Linux abstract socket name, which has no file and vanishes
  // with its last holder. The effective uid at its end gives each user a separate name, so the
  // result depends on which process calls this.
  std::string address() const { return std::string(1, '\0') + id_ + "-" + std::to_string(geteuid()); }

  // The process that holds the resident copy's socket, 0 when none does.
  pid_t ResidentPid() const { return ResidentViewerPid(id_); }

  TempDir dir_;
  std::string id_;
  std::map<std::string, std::string> env_;
};

// True once `pid` has ended (a zombie nobody reaps counts as ended).
bool Gone(pid_t pid) {
  // The command name in /proc stat stands in parentheses and may itself contain some, so the last
  // one is sought; the state letter follows after one space, as in "123 (name) Z". An empty read
  // means that the process entry is gone.
  return WaitUntil([&] {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
  });
}

// The expected output of a command that prints the version heading: version, empty line, then each
// message on its own line. The errors of --pop come without this heading and are compared
// directly.
std::string Messages(std::initializer_list<const char*> lines) {
  std::string text = std::string(kVersion) + "\n\n";
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

TEST_F(ResidentTest, InstallTwiceRemoveTwiceInATerminal) {
  // The sysop types the commands at a shell prompt.
  std::map<std::string, std::string> env = env_;
  // The build directory comes first, so the bare name typed at the prompt finds the program under
  // test. The fixed PS1 gives the prompt that the lambda below counts.
  env["PATH"] = std::string(YAKKA_BIN_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  env["PS1"] = "$ ";
  TmuxSession tmux("sh", env, dir_.path());
  ASSERT_TRUE(tmux.wait_for("$"));
  int prompts = 1;
  // Commands already typed keep their "$" at the start of the row, so after n commands n + 1 rows
  // begin with it: the first command is done when two do. This holds only while nothing has
  // scrolled off the terminal.
  auto type = [&](const std::string& command) {
    tmux.send_literal(command);
    tmux.send_keys("Enter");
    ++prompts;
    // Done when the next prompt shows.
    return WaitUntil([&] {
      int seen = 0;
      for (const std::string& row : tmux.screen()) seen += row.rfind("$", 0) == 0;
      return seen == prompts;
    });
  };
  ASSERT_TRUE(type("yakkatsr 5; echo rc=$?"));
  ASSERT_TRUE(type("yakkatsr; echo rc=$?"));
  ASSERT_TRUE(type("yakkatsr /u"));
  ASSERT_TRUE(type("yakkatsr /U; echo rc=$?"));
  ASSERT_TRUE(type("yakkatsr --pop; echo rc=$?"));
  std::vector<std::string> rows = tmux.screen();
  std::vector<std::string> expected = {
      "$ yakkatsr 5; echo rc=$?", kVersion, "", "YAKKATSR Installed...", "rc=0",
      "$ yakkatsr; echo rc=$?", kVersion, "", "YAKKATSR is already installed, use /U to un-install.", "rc=1",
      "$ yakkatsr /u", kVersion, "", "YAKKATSR is now removed from memory...",
      "$ yakkatsr /U; echo rc=$?", kVersion, "", "YAKKATSR is not installed, try again without /U.", "rc=1",
      "$ yakkatsr --pop; echo rc=$?", "YAKKATSR is not installed, start it without --pop first.", "rc=1",
      "$"};
  // The terminal may have more rows than the session filled, so only the expected ones are
  // compared.
  ASSERT_GE(rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Trailing blanks are dropped on the row read back, which is why the last prompt is expected
    // as "$" and not "$ ".
    std::string row = rows[i];
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, expected[i]) << "row " << i + 1;
  }

  // The version line in yellow and the messages in light cyan, on black.
  std::string coloured = tmux.screen_with_attributes();
  // Returns what stands before the text on its line, which is where the colour sequences are;
  // empty when the text is not on the screen, so that the colour checks then fail.
  auto line_start = [&](const std::string& text) {
    size_t at = coloured.find(text);
    if (at == std::string::npos) return std::string();
    size_t start = coloured.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return coloured.substr(start, at - start);
  };
  std::string version = line_start(kVersion);
  std::string message = line_start("YAKKATSR Installed...");
  // Both the normal (33) and the bright (93) code for yellow are accepted, and below likewise 36
  // and 96 for cyan.
  EXPECT_TRUE(version.find("33m") != std::string::npos || version.find("93m") != std::string::npos)
      << ShellQuote(version);
  EXPECT_TRUE(message.find("36m") != std::string::npos || message.find("96m") != std::string::npos)
      << ShellQuote(message);
}

TEST_F(ResidentTest, PlainMessagesAndTheFirstCopyStays) {
  CommandResult install = Run("2");
  EXPECT_EQ(install.status, 0);
  EXPECT_EQ(install.out, Messages({"YAKKATSR Installed..."}));
  pid_t first = ResidentPid();
  ASSERT_GT(first, 0);

  CommandResult again = Run("9");
  EXPECT_EQ(again.out, Messages({"YAKKATSR is already installed, use /U to un-install."}));
  EXPECT_EQ(again.status, 1);
  // The same process id shows that the refused second install neither replaced nor restarted the
  // first copy.
  EXPECT_EQ(ResidentPid(), first);

  CommandResult remove = Run("/U");
  EXPECT_EQ(remove.out, Messages({"YAKKATSR is now removed from memory..."}));
  EXPECT_EQ(ResidentPid(), 0);
  EXPECT_TRUE(Gone(first)) << "the process is gone, not just its socket";
  CommandResult none = Run("/u");
  EXPECT_EQ(none.out, Messages({"YAKKATSR is not installed, try again without /U."}));
  EXPECT_EQ(none.status, 1);
}

TEST_F(ResidentTest, ResidentCopyOutlivesItsTerminal) {
  {
    TmuxSession tmux("sh", env_, dir_.path());
    tmux.send_literal(kBinary + " 2");
    tmux.send_keys("Enter");
    ASSERT_TRUE(tmux.wait_for("YAKKATSR Installed..."));
  }  // the terminal and the shell are gone now
  pid_t pid = ResidentPid();
  ASSERT_GT(pid, 0);
  // Detached: no controlling terminal, out of the starting directory.
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // Parsing starts after the command name's closing parenthesis and a space, so the first field
  // read is the state and the fifth the controlling terminal, where 0 means none.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state, ppid, pgrp, session, tty_nr;
  fields >> state >> ppid >> pgrp >> session >> tty_nr;
  EXPECT_EQ(tty_nr, "0");
  char cwd[256] = {};
  // readlink writes no terminating zero. The cleared buffer and the byte held back keep the result
  // a proper string.
  ASSERT_GT(readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), cwd, sizeof cwd - 1), 0);
  EXPECT_STREQ(cwd, "/");
  EXPECT_EQ(Run("--pop").status, 0);
}

TEST_F(ResidentTest, PopShowsTheReasonThenPutsTheScreenBack) {
  std::string first = " On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled...";
  std::string second = " Reason for chat: the upload ratio";
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord(first, second));
  const std::string before = screen();
  ASSERT_EQ(Run("2").status, 0);

  // The clock starts before the request is sent, so the time measured below can only be longer
  // than the pop-up really stood, and the lower limit stays valid on a slow machine.
  auto start = std::chrono::steady_clock::now();
  CommandResult pop = Run("--pop");
  EXPECT_EQ(pop.status, 0);
  EXPECT_EQ(pop.out, "");
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  std::string shown = screen();
  // The pop-up takes the last two of the 25 rows, in bright white on blue (0x1F), filled to the
  // full width. The record's length bytes must not appear.
  EXPECT_EQ(Row(shown, 23), Cells(Pad(first), 0x1F));
  EXPECT_EQ(Row(shown, 24), Cells(Pad(second), 0x1F));
  // The header, with the cursor position, and the 23 rows above the pop-up must be byte for byte
  // as before.
  EXPECT_EQ(shown.substr(0, 4 + 2 * 23 * 80), before.substr(0, 4 + 2 * 23 * 80));

  // A second request while the reason shows is ignored, not kept for later.
  EXPECT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() == before; }));
  double shown_for = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(shown_for, 1.5);  // 36 ticks, about two seconds
  EXPECT_TRUE(StaysFor([&] { return screen() == before; }, 400ms));
}

// The viewer only reads YAKKA.RSN: missing, or a link to a file that does
// not exist (run as root and pointed at /etc/nologin it would lock every
// user out), nothing is created.
TEST_F(ResidentTest, MissingReasonFileIsNotCreated) {
  const std::string before = screen();
  ASSERT_EQ(Run("1").status, 0);
  ASSERT_FALSE(dir_.exists("YAKKA.RSN"));
  ASSERT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  std::string shown = screen();
  EXPECT_EQ(Row(shown, 23), Cells(Pad(" No reason for chat found..."), 0x1F));
  EXPECT_EQ(Row(shown, 24), Cells(Pad(""), 0x1F));
  EXPECT_FALSE(dir_.exists("YAKKA.RSN"));
  EXPECT_TRUE(WaitUntil([&] { return screen() == before; }));

  // Opening a dangling link with permission to create would make the file it points to, so the
  // check at the end is on the target, not on the link.
  ASSERT_EQ(symlink(dir_.file("nologin").c_str(), dir_.file("YAKKA.RSN").c_str()), 0);
  ASSERT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  EXPECT_EQ(Row(screen(), 23), Cells(Pad(" No reason for chat found..."), 0x1F));
  EXPECT_TRUE(WaitUntil([&] { return screen() == before; }));
  EXPECT_FALSE(dir_.exists("nologin"));
}

// The program in the foreground prints a line while the reason shows and
// the console scrolls by one: the pop-up's cells, one row up now, are put
// back with what lay under them, and the new line stays.
TEST_F(ResidentTest, PopupThatScrolledUpIsPutBack) {
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord("scrolled line one", "scrolled line two"));
  const std::string before = screen();
  ASSERT_EQ(Run("1").status, 0);
  ASSERT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  const std::string shown = screen();
  const std::string new_line = Cells(Pad("$ the next prompt"), 0x07);
  // Keeps the 4 header bytes, drops the top row's 160 bytes and adds a new bottom row, so the
  // pop-up moves from rows 23 and 24 to rows 22 and 23.
  const std::string scrolled = shown.substr(0, 4) + shown.substr(4 + 160) + new_line;
  WriteFile(screen_path(), scrolled);
  ASSERT_TRUE(WaitUntil([&] { return screen() != scrolled; }, 5s));
  // The original screen scrolled by the same one row. Putting the saved cells back at their old
  // place would overwrite the new line and fail here.
  EXPECT_EQ(screen(), before.substr(0, 4) + before.substr(4 + 160) + new_line);
}

TEST_F(ResidentTest, RemovingDuringAPopupPutsTheScreenBackAndFreesTheName) {
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord("line one", "line two"));
  const std::string before = screen();
  ASSERT_EQ(Run("30").status, 0);
  ASSERT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  EXPECT_EQ(Run("/U").out, Messages({"YAKKATSR is now removed from memory..."}));
  // Compared at once, without waiting: the screen must already be back when /U reports the
  // removal. The install that follows likewise needs the name to be free by then.
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(Run("2").out, Messages({"YAKKATSR Installed..."}));
}

TEST_F(ResidentTest, AltSpaceFromTheKeyboardDevice) {
  std::string fifo = dir_.file("kbd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  env_["YAKKATSR_KEYBOARD"] = fifo;
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord("hot key line", "second"));
  const std::string before = screen();
  ASSERT_EQ(Run("1").out, Messages({"YAKKATSR Installed..."}));
  // The resident copy holds the FIFO open, so this does not block.
  int keyboard = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  // A non-blocking open of a FIFO for writing fails when nobody reads it, so this also proves that
  // the resident copy has opened its keyboard.
  ASSERT_GE(keyboard, 0);
  // Returns only once the FIFO holds no unread bytes. Otherwise the check that nothing pops up
  // could run out before the copy had even read the keys.
  auto type = [&](const std::string& events) {
    ASSERT_EQ(write(keyboard, events.data(), events.size()), static_cast<ssize_t>(events.size()));
    ASSERT_TRUE(WaitUntil([&] {
      int unread = -1;
      return ioctl(keyboard, FIONREAD, &unread) == 0 && unread == 0;
    }));
  };

  // Left Ctrl (29), left Shift (42), right Ctrl (97) and right Shift (54), each held together with
  // the Alt key of its own side: 56 on the left, 100 on the right.
  type(Chord({29, 56}) + Chord({42, 56}) + Chord({97, 100}) + Chord({54, 100}));
  EXPECT_TRUE(StaysFor([&] { return screen() == before; }, 400ms)) << "a combination with Ctrl or Shift popped up";

  // Right Alt alone must work, and left Alt further down. The screen has to be back in between, or
  // the first pop-up would pass for the second.
  type(Chord({100}));
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  EXPECT_EQ(Row(screen(), 23), Cells(Pad("hot key line"), 0x1F));
  EXPECT_TRUE(WaitUntil([&] { return screen() == before; }));

  type(Chord({56}));
  EXPECT_TRUE(WaitUntil([&] { return screen() != before; }));
  EXPECT_TRUE(WaitUntil([&] { return screen() == before; }));
  close(keyboard);
}

TEST_F(ResidentTest, PopsUpOnTheRealVirtualConsole) {
  const std::string vcsa = "/dev/vcsa1";
  int probe = open(vcsa.c_str(), O_RDWR);
  if (probe < 0) GTEST_SKIP() << vcsa << " is not there or not writable";
  close(probe);
  const std::string before = ReadFile(vcsa);
  ASSERT_GE(before.size(), 4u);
  int rows = static_cast<unsigned char>(before[0]);
  int cols = static_cast<unsigned char>(before[1]);
  // The header must account for the whole size read, because the row offsets below are worked out
  // from it.
  ASSERT_EQ(before.size(), 4 + 2 * static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (rows < 2 || cols < 80) GTEST_SKIP() << "console of " << rows << "x" << cols;

  env_["YAKKATSR_SCREEN"] = vcsa;
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord(" On the console", " Reason for chat: a real screen"));
  ASSERT_EQ(Run("1").status, 0);
  ASSERT_EQ(Run("--pop").status, 0);
  // The header is left out because the cursor on a live console may move while the test runs.
  auto cells = [&] { return ReadFile(vcsa).substr(4); };
  ASSERT_TRUE(WaitUntil([&] { return cells() != before.substr(4); }));
  std::string shown = ReadFile(vcsa);
  // The pop-up's text is 80 columns wide, so on a wider console only the first 160 bytes of the
  // row are compared.
  EXPECT_EQ(Row(shown, rows - 2).substr(0, 160), Cells(Pad(" On the console"), 0x1F));
  EXPECT_EQ(Row(shown, rows - 1).substr(0, 160), Cells(Pad(" Reason for chat: a real screen"), 0x1F));
  EXPECT_TRUE(WaitUntil([&] { return cells() == before.substr(4); }));
}

TEST_F(ResidentTest, EndingBySignalPutsTheScreenBack) {
  const std::string before = screen();
  ASSERT_EQ(Run("30").status, 0);
  pid_t pid = ResidentPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(Run("--pop").status, 0);
  ASSERT_TRUE(WaitUntil([&] { return screen() != before; }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // The process is waited for first, since it puts the screen back on its way out; comparing
  // straight after the signal would race with it.
  ASSERT_TRUE(Gone(pid));
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(ResidentPid(), 0);
}

// Connects to `address` and sends `request`; the answer, empty when none.
std::string Ask(const std::string& address, const std::string& request) {
  // This socket type keeps message boundaries, so one recv takes one whole answer and no length or
  // terminator is needed.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  // The name begins with a zero byte and has no terminator, so it is copied by size, and the
  // address length passed to connect counts exactly its bytes. It must fit into sun_path.
  std::memcpy(sa.sun_path, address.data(), address.size());
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size())) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    pollfd p{fd, POLLIN, 0};
    char buffer[64];
    // Waits at most 5 seconds. A timeout, an error and a connection closed without an answer all
    // leave the answer empty.
    ssize_t n = poll(&p, 1, 5000) == 1 ? recv(fd, buffer, sizeof buffer, 0) : 0;
    if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

TEST_F(ResidentTest, AnotherUserMayNeitherPopUpNorRemove) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string before = screen();
  ASSERT_EQ(Run("1").status, 0);
  // Taken before the child starts: address() uses the effective uid, so the child would work out a
  // name of its own and never reach this copy.
  const std::string name = address();  // the sysop's copy, named by the sysop's uid
  const pid_t child = StartChild({.body = [&] { return Ask(name, "POP") == "DENIED" && Ask(name, "QUIT") == "DENIED" ? 0 : 1; },
                                  .user = ChildUser{.uid = 65534, .gid = 65534, .groups = {}}});
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_GT(ResidentPid(), 0);
  EXPECT_EQ(Ask(address(), "PING"), "YAKKATSR");
}

// A second local account, made for the test in the private /etc and
// removed after it; its uid is 0 when accounts cannot be made here.
class OtherUser {
 public:
  // Any step that fails leaves uid_ at 0, which the tests take as the sign to skip and the
  // destructor as nothing to delete. The process id in the name keeps parallel runs from making
  // the same account.
  OtherUser() : name_("ytsr" + std::to_string(getpid())) {
    if (!UsePrivateEtc(nullptr)) return;
    if (RunCommand("useradd -M -N -s /usr/sbin/nologin " + name_ + " 2>&1").status != 0) return;
    if (passwd* pw = getpwnam(name_.c_str())) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
  }
  ~OtherUser() {
    if (uid_ != 0) RunCommand("userdel " + name_ + " 2>&1");
  }
  uid_t uid() const { return uid_; }

  // Runs `body` in a child process as this user; the child's pid.
  pid_t Start(const std::function<int()>& body) const {
    return StartChild({.body = body, .user = ChildUser{.uid = uid_, .gid = gid_, .groups = {}}});
  }

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Returns a listening socket that the caller must close, or -1, which is also the result when
// another process already holds the name.
int BindName(const std::string& name) {
  int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, name.data(), name.size());
  if (bind(listener, reinterpret_cast<sockaddr*>(&sa),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) != 0 ||
      listen(listener, 16) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int ConnectTo(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, name.data(), name.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The guard matters: kill with -1 would signal every process it may reach, and with 0 the test's
// own group. The wait reaps the child so that no zombie stays.
void StopChild(pid_t child) {
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Another user takes the sysop's name first and answers every request as
// a copy would: none of its answers is believed.
TEST_F(ResidentTest, NameTakenByAnotherUserFakesNothing) {
  OtherUser other;
  if (other.uid() == 0) GTEST_SKIP() << "no second account can be made here (needs root and useradd)";
  const std::string name = address();
  // The parent waits on this pipe until the child has tried to bind the name; without that, the
  // install below could get the name first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t squatter = other.Start([&] {
    int listener = BindName(name);
    if (write(ready[1], listener >= 0 ? "y" : "n", 1) != 1 || listener < 0) return 1;
    for (;;) {
      int fd = accept(listener, nullptr, nullptr);
      char buffer[64];
      pollfd p{fd, POLLIN, 0};
      ssize_t n = poll(&p, 1, 1000) == 1 ? recv(fd, buffer, sizeof buffer, 0) : 0;
      std::string request(buffer, n > 0 ? static_cast<size_t>(n) : 0);
      // These are the words a genuine copy would use, so yakkatsr cannot tell the difference from
      // the answers and has to look at who holds the socket.
      std::string answer = request == "PING" ? "YAKKATSR" : request == "QUIT" ? "BYE" : "OK";
      send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(fd);
    }
  });
  char bound = 0;
  ASSERT_EQ(read(ready[0], &bound, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(bound, 'y');
  const std::string taken = "YAKKATSR cannot be used: a process of another user holds its name.";
  EXPECT_EQ(Run("2").out, Messages({taken.c_str()}));
  EXPECT_EQ(Run("/U").out, Messages({taken.c_str()}));
  CommandResult pop = Run("--pop");
  EXPECT_EQ(pop.out, taken + "\n");
  EXPECT_EQ(pop.status, 1);
  // Stopped before the account is removed by its destructor at the end of the test, since userdel
  // may refuse a user who still has a process.
  StopChild(squatter);
}

// Another user opens connections to the sysop's copy and never sends a
// request: the sysop's own requests are still answered at once.
TEST_F(ResidentTest, SilentConnectionsOfAnotherUserBlockNothing) {
  OtherUser other;
  if (other.uid() == 0) GTEST_SKIP() << "no second account can be made here (needs root and useradd)";
  WriteFile(dir_.file("YAKKA.RSN"), RsnRecord("still served", ""));
  const std::string before = screen();
  ASSERT_EQ(Run("1").status, 0);
  const std::string name = address();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t crowd = other.Start([&] {
    std::vector<int> silent;
    for (int i = 0; i < 64; ++i) {
      int fd = ConnectTo(name);
      if (fd >= 0) silent.push_back(fd);
    }
    if (write(ready[1], "y", 1) != 1) return 1;
    for (;;) {
      // Keeps coming back as the copy drops the old ones.
      for (int& fd : silent) {
        // A silent connection becomes readable only when the copy closes it, and is then replaced
        // by a new one. If reconnecting fails the entry is -1, which poll ignores.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) == 1) {
          close(fd);
          fd = ConnectTo(name);
        }
      }
      usleep(10000);
    }
  });
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  close(ready[1]);
  const auto asked = std::chrono::steady_clock::now();
  CommandResult pop = Run("--pop");
  EXPECT_EQ(pop.status, 0) << pop.out;
  EXPECT_TRUE(WaitUntil([&] { return screen() != before; }));
  EXPECT_EQ(Run("/U").out, Messages({"YAKKATSR is now removed from memory..."}));
  // The limit covers both commands and the wait for the pop-up, so holding up either request
  // behind the silent connections would exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
  StopChild(crowd);
}

// A copy that holds the name but never answers (stuck): it is installed,
// and removal reports that it could not be done.
TEST_F(ResidentTest, UnableToRemoveACopyThatDoesNotAnswer) {
  // Nobody accepts on this socket: the kernel queues the connections, so yakkatsr can connect and
  // send but gets no answer.
  int listener = BindName(address());
  ASSERT_GE(listener, 0);
  CommandResult remove = Run("/U");
  EXPECT_EQ(remove.out, Messages({"Unable to un-install YAKKATSR..."}));
  EXPECT_EQ(remove.status, 1);
  EXPECT_EQ(Run("2").out, Messages({"YAKKATSR is already installed, use /U to un-install."}));
  // Has to happen before the fixture's destructor, which kills the process it finds holding the
  // name; here that would be the test itself.
  close(listener);
}

TEST_F(ResidentTest, UnableToRemoveACopyThatDoesNotConfirm) {
  // Something answers as the resident copy but refuses to end.
  int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::string name = address();
  std::memcpy(sa.sun_path, name.data(), name.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
            0);
  ASSERT_EQ(listen(listener, 4), 0);
  std::thread copy([&] {
    // Serves exactly two connections with one request each: the PING that finds the copy and the
    // request to end, which is refused. The join below returns only after /U has made both.
    for (int i = 0; i < 2; ++i) {
      int fd = accept(listener, nullptr, nullptr);
      char buffer[64];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      std::string request(buffer, n > 0 ? static_cast<size_t>(n) : 0);
      std::string answer = request == "PING" ? "YAKKATSR" : "DENIED";
      send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(fd);
    }
  });
  CommandResult remove = Run("/U");
  copy.join();
  close(listener);
  EXPECT_EQ(remove.out, Messages({"Unable to un-install YAKKATSR..."}));
  EXPECT_EQ(remove.status, 1);
}

}  // namespace
