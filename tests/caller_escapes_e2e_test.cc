// The caller cannot reach the sysop's terminal. The door runs on a pty this
// test owns as the sysop's terminal, and every byte the door writes to it
// is recorded; the caller meanwhile sends title-setting OSC strings, DCS,
// APC and PM strings, device queries, their 8-bit C1 forms, cursor moves
// and colours, at the reason prompt and in the chat. Those change only the
// door's own screen: none of them reaches the sysop's terminal raw.
#include <regex>

#include "tests/door_harness.h"
#include "tests/support/sysop_pty.h"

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
  SysopPty sysop(h_.node_dir_, Env(), "");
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
  SysopPty sysop(h_.node_dir_, Env(), "/F");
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
// the sysop's and ends with the caller's line; it goes back to neither.
TEST_F(CallerEscapesE2eTest, UnendedStringsHideNothingForLong) {
  auto door = h_.Start("/F");
  h_.CallerSees("breaking in for a chat...");
  h_.caller_.send("\x1b]0;never ended");
  door->send_literal("the sysop types on");
  h_.SysopSees(*door, "the sysop types on");
  h_.caller_.send("\x1bPdevice string");
  h_.caller_.send("\rthe next line shows\r");
  h_.SysopSees(*door, "the next line shows");
  h_.CallerSees("the next line shows");
  for (const std::string hidden : {"never ended", "device string", "\x1b]", "\x1bP"}) {
    EXPECT_EQ(door->screen_text().find(hidden), std::string::npos) << hidden << "\n" << door->screen_text();
    EXPECT_EQ(h_.caller_.received().find(hidden), std::string::npos) << hidden;
  }
  door->send_keys("Escape");
  h_.ExpectEnded(*door);
}

// What the caller types in the chat comes back to her as the sysop's screen
// shows it: function keys, a Linux console's F2, a reset and a shift-out are
// not echoed as commands to her terminal, and both show the same text.
TEST_F(CallerEscapesE2eTest, TheCallersKeysShowAlikeOnBothScreens) {
  auto door = h_.Start("/F");
  h_.CallerSees("breaking in for a chat...");
  h_.caller_.clear_received();
  h_.caller_.send("one\x1bOPtwo\x1b[11~three\x1b[[Bfour\x1b" "cfive\x0e" "six\x1b[1mbold\x1b[0m\r");
  h_.CallerSees("bold");
  const std::string both = "onePtwothreeBfourfivesixbold";
  h_.SysopSees(*door, both);
  const std::string echoed = h_.caller_.received();
  EXPECT_NE(Shown(echoed).find(both), std::string::npos) << echoed;
  for (const std::string command : {"\x1bO", "\x1b[11~", "\x1b[[", "\x1b" "c", "\x0e"})
    EXPECT_EQ(echoed.find(command), std::string::npos) << "the caller got \"" << command.substr(1) << "\" back";
  EXPECT_NE(echoed.find("\x1b[1mbold\x1b[0m"), std::string::npos) << echoed;  // carried out on both
  door->send_keys("Escape");
  h_.ExpectEnded(*door);
}

}  // namespace
}  // namespace yakka::test
