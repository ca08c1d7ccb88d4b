/*
 * Runs whole yells on a fake clock, with fakes for the line, the console, the lock lights and the
 * speaker. Events such as a key press or a lost carrier are set with poller_.at() and strike while
 * RunYell() is waiting. Afterwards the tests check the returned state, the exact text sent to the
 * caller, the local screen, and the recorded lights and tones. PromptWipe() and SongIndex() are
 * also called directly for their edge values.
 */
#include "door/paging/yell.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "door/output/ansi_sequences.h"
#include "door/door_error.h"
#include "door/output/terminal_test_fakes.h"
#include "tests/support/fake_keyboard_locks.h"
#include "tests/support/fake_speaker.h"

namespace yakka {
namespace {

class YellTest : public test::TerminalFixture<> {
 protected:
  YellTest() : speaker_(clock_) {
    state_.run.ansi = true;
    state_.bbs.sysop_first_name = "Sam";
    state_.bbs.yell_seconds = 10;
    state_.bbs.display_directory = dir_.path() + "/";
    state_.settings.song_directory = dir_.path() + "/";
    // The order is Insert, Caps, Num, Scroll. The mix of on and off lets a test tell the restored
    // states from any step of the chase.
    locks_.states = LockStates{true, true, false, true};
    // The yell reaches both devices through the terminal's services, as plain pointers to members
    // of this fixture.
    services_.locks = &locks_;
    services_.speaker = &speaker_;
    ResetTerminal();
  }

  test::FakeKeyboardLocks locks_;
  test::FakeSpeaker speaker_;
};

// The text is the prompt setting plus the blank that send_prompt() adds, 8 columns in all. The
// bells of a first prompt come before the colour, so tests put them in front themselves.
std::string Prompt(int colour, bool bells_after_colour) {
  return ColourSequence(true, colour, 0) + (bells_after_colour ? "\a\a" : "") + "Bleep!  ";
}

// A prompt needs more than 3000 ms since the last, so the later ones fall at 3001, 6002 and so on
// up to 18006 ms. The next would come at 21007, after the yell has ended.
TEST_F(YellTest, WithoutSongsPromptsCycleColoursUntilTheTimeRunsOut) {
  state_.bbs.yell_seconds = 20;
  EXPECT_EQ(RunYell(*terminal_), YellState::kWaiting);
  EXPECT_GT(clock_.monotonic_ms(), 20000);
  EXPECT_LT(clock_.monotonic_ms(), 20300);

  const std::string yelling = ColourSequence(true, 7, 0) + "\f" + ColourSequence(true, 11, 0) +
                              "Yelling Sam, press a key to quit yelling...\r\n\r\n" +
                              ColourSequence(true, 7, 0);
  std::string expected = yelling + "\a\a" + Prompt(10, false);  // bells first
  // A prompt every 3 s after the first: at 3, 6, ... 18 s, colours 11..15, 10.
  for (int colour : {11, 12, 13, 14, 15, 10}) expected += Prompt(colour, true);
  EXPECT_EQ(line_.sent, expected);
  // The local screen never sees the yell line, only the prompts.
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 16), "Bleep!  Bleep!  ");

  // Each wait sleeps until the next due step: never a busy pass.
  for (int timeout : poller_.timeouts()) EXPECT_GT(timeout, 0);
  // 20000 / 250 gives 80 light steps, and the 30 leaves room for waits that end for a prompt or
  // the end of the yell.
  EXPECT_LT(poller_.timeouts().size(), 20000u / kLightStepMs + 30);
}

TEST_F(YellTest, KeysEndTheYell) {
  const Key escape = Key::Char(27);
  struct Case {
    const char* name;
    std::vector<Key> local;
    // A NUL reads the same as no key, since read_keys() compares received() with 0. That row
    // therefore runs the full ten seconds.
    std::string caller;
    YellState state;
  } cases[] = {
      {"local Escape", {escape}, "", YellState::kAborted},
      {"local Space", {Key::Char(' ')}, "", YellState::kAnswered},
      {"local Enter", {Key::Char('\r')}, "", YellState::kAnswered},
      {"local F1", {Key::Extended(scan::kF1)}, "", YellState::kAnswered},
      {"caller key", {}, "x", YellState::kCallerGaveUp},
      {"caller NUL", {}, std::string(1, '\0'), YellState::kWaiting},
      {"both at once: the local key wins", {escape}, "x", YellState::kAborted},
  };
  for (const Case& c : cases) {
    line_.sent.clear();
    // Input left from one row would end the next row's yell at once.
    line_.incoming.clear();
    const int64_t start = clock_.monotonic_ms();
    poller_.at(start + 4100, [&] {
      for (Key key : c.local) console_.keys.push_back(key);
      line_.type(c.caller);
    });
    EXPECT_EQ(RunYell(*terminal_), c.state) << c.name;
    const int64_t took = clock_.monotonic_ms() - start;
    // The key comes at 4100 ms and the next light step is due at about 4250. Ending before 4200
    // shows that the input itself wakes the wait.
    EXPECT_LT(took, c.state == YellState::kWaiting ? 10300 : 4200) << c.name;
  }
}

TEST_F(YellTest, CallerKeysAreNotReadInLocalMode) {
  state_.run.local_mode = true;
  line_.type("x");
  EXPECT_EQ(RunYell(*terminal_), YellState::kWaiting);
  // The byte must still be queued: in local mode it is neither acted on nor consumed.
  EXPECT_EQ(line_.incoming.size(), 1u);
}

TEST_F(YellTest, PromptThatWouldPassColumn79WipesTheLineFirst) {
  // 71 + 8 is 79 and still fits, while 72 + 8 is 80 and wipes 71 columns.
  EXPECT_EQ(PromptWipe(71, 8), "");
  EXPECT_EQ(PromptWipe(72, 8), std::string(71, '\b') + std::string(71, ' ') + std::string(71, '\b'));

  // 28 seconds hold ten prompts, the last at 27009 ms. Nine prompts of 8 columns leave the cursor
  // at 73, so the wipe covers 72. The colours run 10 to 15, then 10 to 13, which makes the tenth
  // prompt 13.
  state_.bbs.yell_seconds = 28;
  RunYell(*terminal_);
  // Prompts 1 to 9 fill columns 1 to 72; the tenth wipes them and starts over.
  const std::string wipe = std::string(72, '\b') + std::string(72, ' ') + std::string(72, '\b');
  const size_t at = line_.sent.find(wipe);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(line_.sent.substr(at + wipe.size()), Prompt(13, true));
  EXPECT_EQ(console_.screen().cursor_col(), 9);
  EXPECT_EQ(console_.screen().row_text(1), "Bleep!" + std::string(74, ' '));
}

TEST_F(YellTest, LightsChaseNumCapsScrollAndComeBack) {
  const LockStates kept = locks_.states;
  RunYell(*terminal_);
  ASSERT_GT(locks_.sets.size(), 5u);
  EXPECT_EQ(locks_.sets[0], (LockStates{true, false, false, false}));  // off, Insert kept
  EXPECT_EQ(locks_.sets[1], (LockStates{true, false, true, false}));   // Num
  EXPECT_EQ(locks_.sets[2], (LockStates{true, true, false, false}));   // Caps
  EXPECT_EQ(locks_.sets[3], (LockStates{true, false, false, true}));   // Scroll
  // Three patterns repeat, so the fourth step equals the first.
  EXPECT_EQ(locks_.sets[4], locks_.sets[1]);
  EXPECT_EQ(locks_.states, kept);
}

TEST_F(YellTest, CarrierLostMidYellStillSilencesAndRestoresLocks) {
  const LockStates kept = locks_.states;
  // The note lasts 1000 seconds, so the carrier drops in the middle of it. The exception skips the
  // silence() at the end of play(), which leaves YellGuard to stop the tone and restore the locks.
  dir_.write("LONG.SNG", "TONE 440 100000\r\n");
  state_.settings.songs = {"LONG.SNG"};
  terminal_->enable_watch();
  poller_.at(2500, [&] { line_.carrier_present = false; });
  EXPECT_THROW(RunYell(*terminal_), DoorEnd);
  EXPECT_EQ(locks_.states, kept);
  ASSERT_FALSE(speaker_.tones.empty());
  EXPECT_EQ(speaker_.tones.back().hz, 0);
}

TEST_F(YellTest, SongPlaysNotesOnTheTickAndPromptsBellOnlyTheCaller) {
  // One round takes 10 + 2 + 1 + 1 = 14 ticks, about 770 ms. The song thus starts again within the
  // one-second yell, and the repeated first note runs past its end because the time is checked
  // between notes.
  dir_.write("TUNE.SNG", "; tune\r\nTONE 440 50\r\nWAIT 10\r\nTONE 880\r\ntone 660 0\r\n");
  state_.settings.songs = {"TUNE.SNG"};
  state_.bbs.yell_seconds = 1;
  EXPECT_EQ(RunYell(*terminal_), YellState::kWaiting);

  // Notes end when the tick count has passed their length: 50/100 s is 9.1
  // ticks, so 10 ticks; 10/100 s is 1.82, so 2; a length of 0 lasts 1.
  const int64_t t440 = speaker_.tones[0].at_ms;
  // The fake records silence as a tone of 0 Hz, so a sounding note takes two entries and a silent
  // one takes none.
  EXPECT_EQ(speaker_.tones[0].hz, 440);
  EXPECT_EQ(TicksAt(speaker_.tones[1].at_ms) - TicksAt(t440), 10);
  EXPECT_EQ(speaker_.tones[1].hz, 0);
  // The WAIT sounds nothing; TONE 880 alone keeps the WAIT's frequency 0.
  EXPECT_EQ(speaker_.tones[2].hz, 660);
  EXPECT_EQ(TicksAt(speaker_.tones[2].at_ms) - TicksAt(speaker_.tones[1].at_ms), 2 + 1);
  EXPECT_EQ(TicksAt(speaker_.tones[3].at_ms) - TicksAt(speaker_.tones[2].at_ms), 1);
  EXPECT_EQ(speaker_.tones[3].hz, 0);
  // The song repeats until the yell ends, a little over a second.
  EXPECT_EQ(speaker_.tones[4].hz, 440);
  EXPECT_EQ(speaker_.tones.back().hz, 0);

  EXPECT_EQ(line_.sent.find("\a\a" + Prompt(10, false)), line_.sent.find("\a\a"));
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 8), "Bleep!  ");
}

TEST_F(YellTest, SongThatCannotBeOpenedLeavesTheYellWithoutMusic) {
  state_.settings.songs = {"MISSING.SNG"};
  EXPECT_EQ(RunYell(*terminal_), YellState::kWaiting);
  // No note is played, so the one entry allowed is the silence from YellGuard.
  EXPECT_TRUE(speaker_.tones.size() <= 1u);
  // The bells then ring on both sides.
  EXPECT_NE(line_.sent.find(ColourSequence(true, 11, 0) + "\a\aBleep!"), std::string::npos);
  for (int timeout : poller_.timeouts()) EXPECT_GT(timeout, 0);
}

// Both files open but hold no note. Reopening them must still lead to a wait, and the bound allows
// two waits per light step plus 30.
TEST_F(YellTest, EmptySongNeverSpins) {
  dir_.write("EMPTY.SNG", "");
  dir_.write("NOTES.SNG", "; no notes here\r\n");
  state_.settings.songs = {"EMPTY.SNG", "NOTES.SNG"};
  EXPECT_EQ(RunYell(*terminal_), YellState::kWaiting);
  EXPECT_LT(poller_.timeouts().size(), 10000u / kLightStepMs * 2 + 30);
}

TEST_F(YellTest, YellScreenFromDisplayFileGoesToTheCallerOnly) {
  dir_.write("YELL!.ANS", "Hold on \x06W...\r\nline two");
  state_.caller.first_name = "Joe";
  // With a length of 0 the yell ends once a millisecond has passed, so just the first prompt
  // follows the screen.
  state_.bbs.yell_seconds = 0;
  RunYell(*terminal_);
  const std::string screen = ColourSequence(true, 7, 0) + "\fHold on Joe...\r\nline two\r\n" +
                             ColourSequence(true, 7, 0);
  EXPECT_EQ(line_.sent.substr(0, screen.size()), screen);
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 8), "Bleep!  ");
}

TEST(SongChoiceTest, IndexStaysInTheListAndIsUniform) {
  EXPECT_EQ(SongIndex(0.0, 3), 0);
  EXPECT_EQ(SongIndex(0.999, 3), 2);
  // 1.0 * 3 would give 3, one past the list, and is held to 2.
  EXPECT_EQ(SongIndex(1.0, 3), 2);
  EXPECT_EQ(SongIndex(0.5, 1), 0);
  // 0.33 * 3 is 0.99 and 0.34 * 3 is 1.02, either side of the step from song 0 to song 1.
  EXPECT_EQ(SongIndex(0.33, 3), 0);
  EXPECT_EQ(SongIndex(0.34, 3), 1);
}

}  // namespace
}  // namespace yakka
