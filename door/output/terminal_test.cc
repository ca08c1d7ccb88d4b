/*
 * Drives a Terminal with scripted keys, time and carrier, and checks what each side gets. Keys are
 * queued on line_ for the caller and on console_ for the sysop, either before the call or from a
 * poller_.at() event that fires while the call waits. The scripted poll moves the clock instead of
 * sleeping, so waits of seconds can be checked to the millisecond. Results are read from
 * line_.sent, the screen rows and state_, which tests also change after the fixture has built the
 * terminal.
 */
#include "door/output/terminal.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/door_error.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class TerminalTest : public test::TerminalFixture<> {
 protected:
  // The two names differ, so "Hello Joe!" in a later test proves that the code W gives the first
  // name.
  TerminalTest() {
    state_.caller.full_name = "Joe Caller";
    state_.caller.first_name = "Joe";
    state_.run.baud = 2400;
  }

};

TEST_F(TerminalTest, WaitKeyThrowsAwayTabAndCodesFromBothSides) {
  line_.type("\x01\x06\t\n\fr");
  EXPECT_EQ(terminal_->wait_key(), 'r');
  console_.type("\x01\x06\t\n\fl");
  EXPECT_EQ(terminal_->wait_key(), 'l');
  console_.type("\x07\x0b");  // bells and Ctrl-K are keys
  EXPECT_EQ(terminal_->wait_key(), 7);
  EXPECT_EQ(terminal_->wait_key(), 11);
}

TEST_F(TerminalTest, LocalKeyComesFirstAndExtendedGivesZero) {
  // R is queued before the local keys and still comes out last. The 0 stands for F1, not for an
  // empty queue.
  line_.type("R");
  console_.keys.push_back(Key::Extended(scan::kF1));
  console_.type("L");
  EXPECT_EQ(terminal_->wait_key(), 0);
  EXPECT_EQ(terminal_->wait_key(), 'L');
  EXPECT_EQ(terminal_->wait_key(), 'R');
}

TEST_F(TerminalTest, LocalModeNeverReadsTheLine) {
  state_.run.local_mode = true;
  line_.type("R");
  poller_.at(2500, [&] { console_.type("L"); });
  EXPECT_EQ(terminal_->wait_key(), 'L');
  EXPECT_EQ(line_.incoming.size(), 1u);
  // Zero although R is still queued: in local mode received() leaves the line alone too.
  EXPECT_EQ(terminal_->received(), 0);
}

TEST_F(TerminalTest, WaitingSleepsInPollUntilTheKeyComes) {
  terminal_->enable_watch();
  // Five watch passes, at 1000 to 5000, and the wait cut short at 5500 make six polls; the limit
  // of 7 leaves one spare.
  poller_.at(5500, [&] { line_.type("k"); });
  EXPECT_EQ(terminal_->wait_key(), 'k');
  EXPECT_EQ(clock_.monotonic_ms(), 5500);
  // Woken once a second for the watch, never with a zero time-out.
  EXPECT_LE(poller_.timeouts().size(), 7u);
  for (int timeout : poller_.timeouts()) EXPECT_GT(timeout, 0);
}

TEST_F(TerminalTest, ReadLineLimitBellsAndBackspace) {
  // Sixty letters fill the line; the three keys after them add two bells to the echo and nothing
  // to the text.
  line_.type(std::string(61, 'a') + "\x07" + "\x0b" + "\r");
  std::string line;
  EXPECT_EQ(terminal_->read_line(line, 60), std::string(60, 'a'));
  EXPECT_EQ(line_.sent, std::string(60, 'a') + "\a\a\r\n");
  EXPECT_EQ(Row(1), std::string(60, 'a') + std::string(20, ' '));

  line_.sent.clear();
  std::string start = "ab";
  // The starting "ab" is echoed first. Two of the four backspaces erase it, the other two find the
  // line empty, and the blanks stay in `start` while the returned copy is trimmed.
  console_.type("\b\b\b\b  \r");
  EXPECT_EQ(terminal_->read_line(start, 10), "") << "only blanks are left";
  EXPECT_EQ(line_.sent, "ab\b \b\b \b  \r\n") << "backspace on an empty line sends nothing";
  EXPECT_EQ(start, "  ");
}

// Backspace as terminals send it: BS, DEL, or the Delete key's sequence.
// Any other escape sequence keeps its characters as before.
TEST_F(TerminalTest, ReadLineErasesForEveryBackspaceEncoding) {
  const struct {
    std::string typed;
    std::string line;
  } cases[] = {
      {"Kex\bys\r", "Keys"},
      {"Kex\x7fys\r", "Keys"},
      {"Kex\x1b[3~ys\r", "Keys"},
      {"\x7f\x1b[3~Keys\r", "Keys"},     // nothing to erase
      {"Key\x1b[Aa\r", "Key[Aa"},       // a cursor key is text, as ever
      {"Key\x1b[3s\r", "Key[3s"},
      {"Key\x1b\x1b[3~\r", "Ke"},       // a second Escape starts the key again
      {"Key\x1b[\r", "Key["},           // Enter ends the line inside a sequence
  };
  // An unrecognised sequence loses only its Escape: Key, Escape, [Aa gives "Key[Aa". Neither
  // Escape nor DEL may show up in the echo.
  for (const auto& c : cases) {
    line_.sent.clear();
    line_.type(c.typed);
    std::string line;
    EXPECT_EQ(terminal_->read_line(line, 60), c.line) << c.typed;
    EXPECT_EQ(line_.sent.find('\x7f'), std::string::npos) << c.typed;
    EXPECT_EQ(line_.sent.find('\x1b'), std::string::npos) << c.typed;
  }
}

TEST_F(TerminalTest, ReadLocalLineEchoesLocallyButRingsBothSides) {
  line_.type("c");
  console_.type(" hi");
  console_.keys.push_back(Key::Extended(scan::kUp));
  // Up and Tab add nothing, and the backspace removes the i of " hi", so the line is " ho " and
  // comes back trimmed on both sides.
  console_.type("\x07\t\bo \r");
  EXPECT_EQ(terminal_->read_local_line(50), "ho");
  EXPECT_EQ(line_.sent, "\a") << "the caller hears the bell and nothing else";
  EXPECT_EQ(line_.incoming.size(), 1u) << "the caller's keys stay queued";
  EXPECT_EQ(Row(1).substr(0, 5), " ho  ");
  EXPECT_EQ(console_.screen().cursor_row(), 2);
}

TEST_F(TerminalTest, SendEchoAndLocalMode) {
  terminal_->send("Hello \x06W!", false);
  EXPECT_EQ(line_.sent, "Hello Joe!");
  EXPECT_EQ(Row(1), std::string(80, ' ')) << "no local echo";

  line_.sent.clear();
  state_.run.local_mode = true;
  terminal_->send("local\r\n");
  EXPECT_EQ(line_.sent, "");
  EXPECT_EQ(Row(1).substr(0, 6), "local ");
  EXPECT_GT(console_.presents, 0);
}

TEST_F(TerminalTest, PauseCodeWaitsForEnterAndCaptureGetsTheRest) {
  std::vector<std::string> captured;
  terminal_->set_capture_hook([&](std::string_view t) { captured.emplace_back(t); });
  std::string sent_at_enter;
  poller_.at(1000, [&] { line_.type("x"); });
  // The text before the pause code must already be out when Enter comes, or the caller would be
  // waiting at a prompt not yet seen.
  poller_.at(2000, [&] {
    sent_at_enter = line_.sent;
    console_.type("\r");
  });
  terminal_->send("one\x01two \x06W\r\n");
  EXPECT_EQ(sent_at_enter, "one");
  EXPECT_EQ(line_.sent, "onetwo Joe\r\n") << "other keys are thrown away";
  ASSERT_EQ(captured.size(), 1u);
  // The hook gets the text after the last pause in one piece, with the name already filled in.
  EXPECT_EQ(captured[0], "two Joe\r\n");
}

TEST_F(TerminalTest, WatchRedrawsTheBarOnTheMinuteAndKeepsTheColour) {
  LocalTime t;
  t.hour = 9;
  t.minute = 5;
  clock_.set_local(t);
  // Matches the clock's minute, so the pass at 1000 finds no change and leaves row 25 blank.
  state_.run.last_minute = "05";
  console_.ansi().set_attr(0x1e);
  terminal_->enable_watch();
  terminal_->pause_until(1500);
  EXPECT_EQ(Row(25), std::string(80, ' ')) << "same minute: no redraw";
  // The minute changes between two passes: the one at 2000 still sees 05 and the one at 3000 draws
  // the bar, before the pause ends at 3500.
  poller_.at(2200, [&] {
    t.minute = 6;
    clock_.set_local(t);
  });
  terminal_->pause_until(3500);
  EXPECT_NE(Row(25).find("[09:06]"), std::string::npos);
  EXPECT_EQ(state_.run.last_minute, "06");
  EXPECT_EQ(console_.ansi().attr(), 0x1e);
}

TEST_F(TerminalTest, CarrierLostEndsTheWaitWithinASecond) {
  terminal_->enable_watch();
  // The drop falls between passes; the one due at 3000 finds it, within the 3300 allowed below.
  poller_.at(2300, [&] { line_.carrier_present = false; });
  try {
    terminal_->wait_key();
    FAIL() << "the door should have ended";
  } catch (const DoorEnd& end) {
    EXPECT_EQ(end.message, "Carrier lost");
  }
  EXPECT_LE(clock_.monotonic_ms(), 3300);
  EXPECT_EQ(Row(1).substr(0, 13), "Carrier lost ");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(console_.screen().at(1, 1).attr, 0x07);
  EXPECT_EQ(console_.beeps, 1);
  EXPECT_EQ(line_.sent, "") << "nothing more goes to the caller";
}

TEST_F(TerminalTest, NoCarrierLostUnwatchedOrInLocalMode) {
  line_.carrier_present = false;
  EXPECT_FALSE(terminal_->wait_input(Terminal::Input::kEither, 5000)) << "watch disabled";
  // The carrier is still gone, but a watch pass returns in local mode before it asks the line.
  state_.run.local_mode = true;
  terminal_->enable_watch();
  EXPECT_FALSE(terminal_->wait_input(Terminal::Input::kEither, 10000));
}

TEST_F(TerminalTest, StopRequestEndsAtTheNextStep) {
  // The watch is not enabled here, so the wait itself has to notice the stop.
  poller_.at(1500, [&] { console_.stop = true; });
  EXPECT_THROW(terminal_->wait_key(), DoorEnd);
  EXPECT_LE(clock_.monotonic_ms(), 2500);
}

}  // namespace
}  // namespace yakka
