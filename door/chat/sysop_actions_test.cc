/*
 * These tests press the sysop's command keys inside the real chat loop. Keys are queued on the
 * fake console, RunChat works through them until Escape or an action that ends the chat, and then
 * the caller's output, the settings, the local screen and the files are checked. The door's state
 * outlives a run, so within one test a later press starts from whatever the earlier one left. The
 * shell tests also put small scripts in place of the outside programs.
 */
#include "door/chat/sysop_actions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "door/chat/chat.h"
#include "door/chat/chat_test_fixture.h"
#include "door/chat/split_screen.h"
#include "door/chat/hang_up.h"

namespace yakka {
namespace {

class SysopActionTest : public test::ChatTest {
 protected:
  // Runs the chat with `typed` from the sysop, then the key, then Escape;
  // what the caller received for the key and the command tail.
  std::string Press(uint8_t scan_code, const std::string& typed = "") {
    // The typed text has its colour right before it only in full-screen mode with autoprompt off;
    // otherwise ChangeTurn adds a cursor move or a name prompt. The colour is taken before the
    // run, because ALT-G can change what colour() yields.
    const std::string before = typed.empty() ? "" : terminal_->colour(state_.settings.sysop_text) + typed;
    console_.type(typed);
    console_.keys.push_back(Key::Extended(scan_code));
    console_.type("\x1b");
    RunChat(*terminal_);
    std::string sent = TakeSent();
    EXPECT_EQ(sent.substr(0, before.size()), before);
    return sent.substr(before.size());
  }
  void Log(std::string* text) { *text = dir_.read("YAKKA.LOG"); }
};

constexpr uint8_t kAltP = 0x19, kAltA = 0x1E, kAltS = 0x1F, kAltG = 0x22, kAltH = 0x23,
                  kAltJ = 0x24, kAltE = 0x12, kAltL = 0x26, kAltC = 0x2E, kAltW = 0x11,
                  kAltI = 0x17, kAltK = 0x25;

// In split-screen mode none of these switches sends a message: abbreviations and capture still
// change, while autoprompt and ANSI stay as they were. Turning autoprompt off is silent in
// full-screen mode too.
TEST_F(SysopActionTest, SwitchesAndTheirMessages) {
  struct SwitchCase {
    const char* name;
    uint8_t scan;
    bool on_before;
    bool split;
    // Text here leaves a line unfinished, so CloseLine puts a line end before the message; without
    // it the message starts at once.
    const char* typed;
    std::string expected;  // before the command tail's colour
    bool on_after;
  };
  const std::string sys = System();
  const SwitchCase cases[] = {
      {"autoprompt on", kAltP, false, false, "hi", "\r\n" + sys + "[AUTOPROMPT ON]\r\n", true},
      {"autoprompt off", kAltP, true, false, "", "", false},
      {"autoprompt in split", kAltP, false, true, "", "", false},
      {"abbreviations on", kAltA, false, false, "", sys + "[ABBREVIATIONS ON]\r\n", true},
      {"abbreviations off", kAltA, true, false, "hi", "\r\n" + sys + "[ABBREVIATIONS OFF]\r\n", false},
      {"abbreviations in split", kAltA, false, true, "", "", true},
      {"capture on", kAltC, false, false, "", sys + "[CAPTURE ON]\r\n", true},
      {"capture off", kAltC, true, false, "", sys + "[CAPTURE OFF]\r\n", false},
      {"capture in split", kAltC, true, true, "", "", false},
      // Still coloured: ANSI goes off after its message.
      {"ansi off", kAltG, true, false, "", sys + "[ANSI OFF]\r\n", false},
      {"ansi in split", kAltG, true, true, "", "", true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSettings& settings = state_.settings;
    settings.split_screen = c.split;
    // Set before `flag`, which may refer to this same switch, and set again for each row because
    // the "ansi off" row leaves it off.
    state_.run.ansi = true;
    // A reference to the live switch, so the same variable is preset before the key and read after
    // it.
    bool& flag = c.scan == kAltP   ? settings.autoprompt
                 : c.scan == kAltA ? settings.abbreviations
                 : c.scan == kAltC ? settings.capture
                                   : state_.run.ansi;
    flag = c.on_before;
    // Once ANSI is off, the colour that normally follows the action is not sent.
    const std::string tail = c.scan == kAltG && !c.on_after ? "" : Sysop();
    EXPECT_EQ(Press(c.scan, c.typed), c.expected + tail);
    EXPECT_EQ(flag, c.on_after);
  }
}

// Switching on takes effect before the message, the reverse of the "ansi off" row, so both
// messages are coloured.
TEST_F(SysopActionTest, AnsiOnArrivesColoured) {
  state_.run.ansi = false;
  EXPECT_EQ(Press(kAltG), System() + "[ANSI ON]\r\n" + Sysop());
  EXPECT_TRUE(state_.run.ansi);
}

TEST_F(SysopActionTest, SplitScreenSwitch) {
  state_.run.ansi = false;
  // Without ANSI the request is refused: the unfinished "hi" is closed, then a bell and an
  // uncoloured message follow.
  EXPECT_EQ(Press(kAltS, "hi"), "\r\n\aSplit-screen works only in ANSI-Mode\r\n");
  EXPECT_FALSE(state_.settings.split_screen);

  state_.run.ansi = true;
  std::string sent = Press(kAltS);
  EXPECT_TRUE(state_.settings.split_screen);
  // A direct set-up supplies the expected bytes. Press has already taken its own output, so the
  // next TakeSent returns this set-up alone.
  SetUpSplitScreen(*terminal_, session_);
  EXPECT_EQ(sent, TakeSent() + Sysop());

  // The second press finds split-screen on and switches it off; ALT-W below then runs in
  // full-screen mode.
  EXPECT_EQ(Press(kAltS), System() + "\fSplit-Screen terminated...\r\n\r\n" + Sysop());
  EXPECT_FALSE(state_.settings.split_screen);
  EXPECT_EQ(Press(kAltW), "\f" + Sysop());
}

TEST_F(SysopActionTest, ArrowsMoveTheMinutesButNeverBelowZeroLeft) {
  struct TimeCase {
    uint8_t scan;
    int16_t used;
    int32_t total;
    int16_t used_after;
    int32_t total_after;
  };
  // Up first gives back a used minute and raises the total only when none is used: 0 of 5 becomes
  // 0 of 6. Down stops when the used minutes reach the total, as with 60 of 60, and the total
  // stops at 32767.
  const TimeCase cases[] = {
      {scan::kUp, 10, 60, 9, 60},
      {scan::kUp, 0, 5, 0, 6},
      {scan::kDown, 10, 60, 11, 60},
      {scan::kDown, 60, 60, 60, 60},
      {scan::kUp, 0, 32767, 0, 32767},
  };
  for (const TimeCase& c : cases) {
    state_.caller.minutes_used = c.used;
    state_.caller.time_total = c.total;
    EXPECT_EQ(Press(c.scan), Sysop());  // nothing for the caller
    EXPECT_EQ(state_.caller.minutes_used, c.used_after);
    EXPECT_EQ(state_.caller.time_total, c.total_after);
    // The leading blanks keep a short number from matching the end of a longer one: "   0" is not
    // found in "   60".
    EXPECT_NE(Row(25).find("   " + std::to_string(c.total_after - c.used_after)),
              std::string::npos);
  }
}

TEST_F(SysopActionTest, HangUpLogsShowsTheTextAndDropsTheCallWithTheWatchOff) {
  terminal_->enable_watch();
  // Starts as true, so the test also fails if the hook below never runs.
  bool watch_on_at_drop = true;
  // Reads the watch at the moment DTR drops; a look after RunChat could not tell which came first.
  line_.on_dtr_lowered = [&] { watch_on_at_drop = terminal_->watch_enabled(); };
  console_.type("hi");
  console_.keys.push_back(Key::Extended(kAltH));
  RunChat(*terminal_);  // returns without Escape
  // The goodbye follows "hi" with no line end between them, unlike the lock-out text.
  EXPECT_EQ(TakeSent(), Sysop() + "hi" + ColourSequence(true, 15, 0) +
                            "\fSam has disconnected this connection...\r\n");
  EXPECT_EQ(line_.dtr_lowered, 1);
  EXPECT_FALSE(watch_on_at_drop);
  const std::string log = dir_.read("YAKKA.LOG");
  EXPECT_NE(log.find("  Sam Sysop has terminated the connection with Joe Caller\r\n"),
            std::string::npos);
}

// In local mode DTR is left alone, so the file's text is looked for on the local screen.
TEST_F(SysopActionTest, HangUpShowsHangupFileAndLocalModeKeepsDtr) {
  dir_.write("HANGUP!.ANS", "Gone.\r\n");
  state_.run.local_mode = true;
  console_.keys.push_back(Key::Extended(kAltH));
  RunChat(*terminal_);
  EXPECT_EQ(line_.dtr_lowered, 0);
  EXPECT_NE(Row(1).find("Gone."), std::string::npos);
}

// Two rounds with the same caller show that the name is added again even when it is already in the
// file.
TEST_F(SysopActionTest, LockOutAppendsTheNameEachTime) {
  for (int call = 0; call < 2; ++call) {
    console_.type("x");
    console_.keys.push_back(Key::Extended(kAltL));
    RunChat(*terminal_);
    EXPECT_EQ(TakeSent(), Sysop() + "x" + "\r\n" + ColourSequence(true, 15, 0) +
                              "\fSam has locked you out of his system...\r\n");
  }
  EXPECT_EQ(dir_.read("TRASHCAN.CTL"), "Joe Caller\r\nJoe Caller\r\n");
  EXPECT_EQ(line_.dtr_lowered, 2);
  EXPECT_NE(dir_.read("YAKKA.LOG").find("  Sam Sysop has locked out Joe Caller\r\n"),
            std::string::npos);
}

// PATH and SHELL belong to the whole process, so they are saved here and put back by the
// destructor; otherwise later tests would still run these scripts.
class ShellTest : public SysopActionTest {
 protected:
  ShellTest() {
    // A YAKKAEDT on PATH and a SHELL that each leave a mark.
    const std::string bin = dir_.path() + "/bin";
    mkdir(bin.c_str(), 0700);
    WriteScript(bin + "/YAKKAEDT", "echo edited > " + dir_.file("edited") + "\n");
    WriteScript(bin + "/shell", "echo shelled > " + dir_.file("shelled") + "\n");
    // getenv returns null for an unset variable, which must not reach std::string.
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    old_shell_ = getenv("SHELL") ? getenv("SHELL") : "";
    // The scripts' directory comes first, so this YAKKAEDT is found before any other on the path.
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    setenv("SHELL", (bin + "/shell").c_str(), 1);
  }
  ~ShellTest() override {
    setenv("PATH", old_path_.c_str(), 1);
    setenv("SHELL", old_shell_.c_str(), 1);
  }
  void WriteScript(const std::string& path, const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0700);
  }
  std::string old_path_, old_shell_;
};

TEST_F(ShellTest, ShellAndEditorRunAndTheScreenComesBack) {
  // Puts known text on the local screen, so that row 1 can show below that it survived both
  // interludes.
  terminal_->send("on the screen\r\n");
  TakeSent();
  const std::string back = ColourSequence(true, 7, 0) + System() + "Sam has returned from DOS...\r\n";
  EXPECT_EQ(Press(kAltJ, "hi"),
            "\r\n" + System() + "Sam has shelled to DOS, one moment please...\r\n" + back + Sysop());
  EXPECT_EQ(dir_.read("shelled"), "shelled\n");
  EXPECT_EQ(Press(kAltE), System() + "One moment please...\r\n" + back + Sysop());
  EXPECT_EQ(dir_.read("edited"), "edited\n");
  EXPECT_EQ(Row(1).substr(0, 13), "on the screen");
  EXPECT_NE(Row(25).find("Minutes Left"), std::string::npos);
}

TEST_F(ShellTest, InSplitScreenTheWindowsAreSetUpAgain) {
  state_.settings.split_screen = true;
  ChatSession fresh(state_);
  // These are the calls Interlude makes in split-screen mode, in its order. The windows are drawn
  // anew, so no "has returned" line is expected.
  ClearSplitScreen(*terminal_, fresh);
  SendSystemLine(*terminal_, "Sam has shelled to DOS, one moment please...");
  SetUpSplitScreen(*terminal_, fresh);
  const std::string expected = TakeSent() + Sysop();
  EXPECT_EQ(Press(kAltJ), expected);
  EXPECT_EQ(Row(1)[0], static_cast<char>(176));
}

TEST_F(SysopActionTest, InformationAndHelpShowLocallyUntilAKey) {
  for (uint8_t key : {kAltI, kAltK}) {
    std::string nine_lines;
    for (int i = 0; i < 9; ++i) nine_lines += "\r\n";
    // The form feed and nine line ends put the text on row 10 and leave the cursor on row 11.
    terminal_->send("\f" + nine_lines + "behind the window\r\n");
    TakeSent();
    std::string during;
    console_.keys.push_back(Key::Extended(key));
    // Looks at the screen a minute later, while the window is still open. Then "x" closes the
    // window and Escape ends the chat; the "x" never reaches the caller.
    poller_.at(clock_.monotonic_ms() + 60000, [&] {
      for (int row = 1; row <= 24; ++row) during += Row(row);
      console_.type("x\x1b");
    });
    RunChat(*terminal_);
    EXPECT_EQ(TakeSent(), System() + "One moment please...\r\n" + Sysop());
    EXPECT_EQ(during.find("behind the window"), std::string::npos) << int(key);
    EXPECT_EQ(Row(10).substr(0, 17), "behind the window");
    // The notice to the caller took row 11, so the cursor stands one row further down.
    EXPECT_EQ(console_.screen().cursor_row(), 12);
  }
}

}  // namespace
}  // namespace yakka
