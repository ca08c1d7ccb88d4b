// The real curses console in tmux: what the sysop sees, the keys a terminal
// sends, and a terminal that is whole again however the program ends.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

constexpr char kAnsiArt[] =
    "\x1b[2J\x1b[1;33;44mYELLOW\x1b[0m \xC9\xCD\xBB\r\n"
    "\x1b]0;a title\x07\x1b[?1049l\x1b[5;10HAT5\x1b[5;31mRED\x1b[0m";

using Env = std::map<std::string, std::string>;

// `stty -a` shows each mode that is on as its bare name.
void ExpectModesOn(const std::string& stty) {
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "onlcr"})
    EXPECT_TRUE(std::regex_search(stty, std::regex(std::string("(^|\\s)") + mode + "(\\s|$)")))
        << mode << "\n" << stty;
}

// The probe between a line before and the terminal's modes after, so the
// test sees what the sysop's shell gets back.
class ProbeSession {
 public:
  explicit ProbeSession(const Env& env = {}, int cols = 80, int rows = 25) {
    dir_.write("art.ans", kAnsiArt);
    std::string script = "echo probe-start; " +
                         ShellQuote(std::string(YAKKA_BIN_DIR) + "/console-probe") +
                         " art.ans; echo \"status $?\"; stty -a > stty.txt; echo script-done";
    tmux_ = std::make_unique<TmuxSession>("sh -c " + ShellQuote(script), env, dir_.path(), cols, rows);
  }
  TmuxSession& tmux() { return *tmux_; }
  const TempDir& dir() const { return dir_; }

  // The probe's process id, from its own screen.
  int pid() {
    EXPECT_TRUE(tmux_->wait_for("ready"));
    std::smatch m;
    std::string text = tmux_->screen_text();
    if (!std::regex_search(text, m, std::regex("pid (\\d+)"))) return -1;
    return std::stoi(m[1]);
  }

  // Whether the script after the probe has run. (Not the pane's death:
  // tmux 3.3a at times never reaps a pane that ends right after its pty
  // closed.)
  bool wait_done() { return tmux_->wait_for("script-done"); }

  // After the end: the normal screen is back and the line discipline is
  // cooked again.
  void expect_terminal_restored() {
    ASSERT_TRUE(wait_done()) << tmux_->screen_text();
    // With its history: tmux may push the first line up while it settles
    // the pane's size at the start.
    std::string text = tmux_->tmux("capture-pane -p -S - -t 0");
    EXPECT_NE(text.find("probe-start"), std::string::npos) << text;
    EXPECT_EQ(text.find("YELLOW"), std::string::npos) << text;
    std::string modes = dir_.read("stty.txt");
    ExpectModesOn(modes);
  }

 private:
  TempDir dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST(ConsoleE2e, DrawsGlyphsAndColours) {
  ProbeSession probe(Env{{"LANG", "C.UTF-8"}});
  TmuxSession& tmux = probe.tmux();
  ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen_text();
  std::vector<std::string> rows = tmux.screen();
  ASSERT_GE(rows.size(), 22u);
  EXPECT_EQ(rows[0], "YELLOW ╔═╗");
  EXPECT_EQ(rows[4], "         AT5RED");  // the private and OSC sequences left no trace
  EXPECT_EQ(rows[20], "glyphs ╔═╦╗ │░▒▓█ ☺☻♥♪⌂ é");
  std::string attrs = tmux.screen_with_attributes();
  EXPECT_NE(attrs.find("\x1b[93m\x1b[44mYELLOW"), std::string::npos) << attrs;  // 14 on 1
  EXPECT_NE(attrs.find("\x1b[31mRED"), std::string::npos) << attrs;
  EXPECT_NE(attrs.find("\x1b[5m"), std::string::npos) << attrs;  // blink
  tmux.send_keys("q");
  probe.expect_terminal_restored();
  EXPECT_NE(tmux.screen_text().find("console-probe: bye\nstatus 0"), std::string::npos);
}

TEST(ConsoleE2e, DecodesTheKeysTmuxSends) {
  ProbeSession probe(Env{{"LANG", "C.UTF-8"}});
  TmuxSession& tmux = probe.tmux();
  ASSERT_TRUE(tmux.wait_for("ready"));
  tmux.send_keys("F1 Up M-p C-Home BTab");
  ASSERT_TRUE(tmux.wait_for("keys: 0/59 0/72 0/25 0/119 0/15")) << tmux.screen_text();
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for("0/15 27/0")) << tmux.screen_text();
  tmux.send_keys("C-c F10 End DC");
  tmux.send_literal("é");
  EXPECT_TRUE(tmux.wait_for("27/0 3/0 0/68 0/79 0/83 130/0")) << tmux.screen_text();
  tmux.send_keys("q");
  probe.expect_terminal_restored();
}

TEST(ConsoleE2e, SigtermEndsInOrder) {
  ProbeSession probe(Env{{"LC_ALL", "C"}});  // no UTF-8 locale: glyphs still drawn
  TmuxSession& tmux = probe.tmux();
  int pid = probe.pid();
  ASSERT_GT(pid, 0);
  EXPECT_NE(tmux.screen_text().find("╔═╦╗"), std::string::npos) << tmux.screen_text();
  kill(pid, SIGTERM);
  probe.expect_terminal_restored();
  EXPECT_NE(tmux.screen_text().find("console-probe: stopped\nstatus 0"), std::string::npos)
      << tmux.screen_text();
}

TEST(ConsoleE2e, CrashStillRestoresTheTerminal) {
  ProbeSession probe;
  TmuxSession& tmux = probe.tmux();
  int pid = probe.pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGSEGV);
  probe.expect_terminal_restored();
  EXPECT_NE(tmux.screen_text().find("status 139"), std::string::npos) << tmux.screen_text();
}

TEST(ConsoleE2e, CommandGetsACookedTerminalAndTheScreenComesBack) {
  ProbeSession probe(Env{{"LANG", "C.UTF-8"}, {"PROBE_COMMAND", "stty -a > inner.txt; echo inside"}});
  TmuxSession& tmux = probe.tmux();
  ASSERT_TRUE(tmux.wait_for("ready"));
  tmux.send_keys("x");
  ASSERT_TRUE(tmux.wait_for("command 0")) << tmux.screen_text();
  std::string text = tmux.screen_text();
  EXPECT_NE(text.find("YELLOW ╔═╗"), std::string::npos) << text;  // redrawn in full
  EXPECT_EQ(text.find("inside"), std::string::npos) << text;
  std::string inner = probe.dir().read("inner.txt");
  ExpectModesOn(inner);
  tmux.send_keys("a");
  EXPECT_TRUE(tmux.wait_for("keys: 120/0 97/0")) << tmux.screen_text();  // keys still read
  tmux.send_keys("q");
  probe.expect_terminal_restored();
}

// Below 80 x 24 a part of the screen would hide the status bar or the
// chat's right edge: a notice says so until the terminal grows.
TEST(ConsoleE2e, SmallTerminalShowsANoticeUntilItGrows) {
  ProbeSession probe(Env{{"LANG", "C.UTF-8"}}, 40, 10);
  TmuxSession& tmux = probe.tmux();
  ASSERT_TRUE(tmux.wait_for("this one is 40 x 10. Make it larger.")) << tmux.screen_text();
  EXPECT_EQ(tmux.screen_text().find("YELLOW"), std::string::npos);
  tmux.tmux("resize-window -x 80 -y 25");  // grown: drawn again in full
  ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen_text();
  EXPECT_TRUE(tmux.wait_for("YELLOW ╔═╗")) << tmux.screen_text();
  tmux.tmux("resize-window -x 20 -y 3");
  tmux.send_keys("Up");
  tmux.send_keys("q");
  ASSERT_TRUE(probe.wait_done()) << tmux.screen_text();
  std::string all = tmux.tmux("capture-pane -p -S - -t 0");  // three rows: see the history too
  EXPECT_NE(all.find("console-probe: bye\nstatus 0"), std::string::npos) << all;
}

}  // namespace
}  // namespace yakka::test
