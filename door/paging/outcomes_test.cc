/*
 * Pins what the refusal screens send to the caller and which lines they leave in the event log.
 * The fixture fixes the clock, names, page hours and log path, so whole outputs can be compared.
 * Keys are queued on the line before a call that waits for an answer, and an empty input queue
 * afterwards shows that they were consumed.
 */
#include "door/paging/outcomes.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/output/ansi_sequences.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class OutcomesTest : public test::TerminalFixture<> {
 protected:
  OutcomesTest() {
    state_.run.ansi = true;
    state_.bbs.sysop_name = "Sam Sysop";
    state_.bbs.sysop_first_name = "Sam";
    state_.bbs.display_directory = dir_.path() + "/";
    state_.caller.full_name = "Joe Caller";
    state_.caller.page_count = 4;
    state_.settings.page_start = "22:00";
    state_.settings.page_end = "24:00";
    state_.settings.log_file = dir_.file("YAKKA.LOG");
    LocalTime t;
    // The hour selects slot 13 of the hour messages, and the full time appears in the log lines as
    // 13:20:05.
    t.hour = 13, t.minute = 20, t.second = 5;
    clock_.set_local(t);
  }
  std::string C(int fg, int bg) const { return ColourSequence(true, fg, bg); }
  std::string Log() const { return dir_.read("YAKKA.LOG"); }

};

TEST_F(OutcomesTest, HourMessageScreenTable) {
  dir_.write("SLEEP.ANS", "Zzz...");
  // An empty `shown` stands for the display file case, whose output carries neither the system
  // colour nor a form feed.
  struct Case {
    const char* message;
    Refusal refusal;
    std::string shown;
  } cases[] = {
      {"", Refusal::kNoResponse, "\fSorry, the sysop can only paged between 22:00 and 24:00...\r\n\r\n"},
      {"", Refusal::kNotAllowed, "\fSorry, the sysop can only be paged between 22:00 and 24:00...\r\n\r\n"},
      {"At lunch.\r\nBack at two.\r\n", Refusal::kNotAllowed, "\fAt lunch.\r\nBack at two.\r\n\r\n"},
      {"@ sleep ", Refusal::kNoResponse, ""},  // the display file, in its own colours
      {"@NOFILE", Refusal::kNoResponse, "\f@NOFILE\r\n"},
  };
  for (const Case& c : cases) {
    line_.sent.clear();
    state_.hours.hours[13] = c.message;
    ShowHourMessage(*terminal_, c.refusal);
    EXPECT_EQ(line_.sent, c.shown.empty() ? "Zzz...\r\n" : C(12, 0) + c.shown) << c.message;
  }
  // Another hour's message is not this hour's.
  line_.sent.clear();
  // Only slot 14 holds a text while the clock says 13, so the page-hours sentence must appear.
  state_.hours.hours[13] = "";
  state_.hours.hours[14] = "Later.\r\n";
  ShowHourMessage(*terminal_, Refusal::kNotAllowed);
  EXPECT_NE(line_.sent.find("can only be paged"), std::string::npos);
}

TEST_F(OutcomesTest, MessageOfferIgnoresOtherKeysUnechoed) {
  // x, q and the blank are swallowed without an echo; n answers and is echoed as a capital N.
  line_.type("xq n");
  OfferMessage(*terminal_, OfferPrompt::kLong);
  EXPECT_EQ(line_.sent, C(10, 0) + "Leave a message to Sam Sysop (" + C(14, 0) + "Y" + C(10, 0) + "/" + C(14, 0) +
                            "n" + C(10, 0) + ")? " + C(14, 0) + "N\r\n");
  EXPECT_TRUE(line_.incoming.empty());

  line_.sent.clear();
  line_.type("N");
  OfferMessage(*terminal_, OfferPrompt::kShort);
  // The short prompt starts with a line end and no colour of its own; red first appears after the
  // yellow Y.
  EXPECT_EQ(line_.sent, "\r\nLeave Sam a message (" + C(14, 0) + "Y" + C(12, 0) + "/" + C(14, 0) + "n" +
                            C(12, 0) + ")? " + C(14, 0) + "N\r\n");
}

TEST_F(OutcomesTest, YesAndEnterTakeTheMessage) {
  for (const char* yes : {"y", "Y", "\r"}) {
    line_.sent.clear();
    // The caller then leaves the subject empty, which drops the message.
    line_.type(std::string(yes) + "\r");
    OfferMessage(*terminal_, OfferPrompt::kLong);
    const std::string answer = C(14, 0) + "Y\r\n";
    ASSERT_NE(line_.sent.find(answer), std::string::npos) << yes;
    // Searching from the echoed answer on proves that the subject prompt came after the yes.
    EXPECT_NE(line_.sent.find("Subject : ", line_.sent.find(answer)), std::string::npos) << yes;
    EXPECT_TRUE(line_.incoming.empty());
  }
}

TEST_F(OutcomesTest, AbortedTellsTheCallerAndWaitsForAKey) {
  line_.type("k");
  AbortedOutcome(*terminal_);
  EXPECT_EQ(line_.sent, C(7, 0) + "\f" + C(11, 0) +
                            "Sam has aborted your call, he cannot be disturbed at this moment...\r\n\r\n" +
                            C(14, 0) + "Press a key to continue...");
  EXPECT_TRUE(line_.incoming.empty());
  EXPECT_EQ(Log(), "+ 13:20:05  Yell aborted by sysop\r\n");
}

TEST_F(OutcomesTest, AbortedDisplayFileReplacesTheTextAndTheKey) {
  dir_.write("ABORTED!.ANS", "Not now.");
  // No key is queued and no key prompt is expected: the file ends the outcome.
  AbortedOutcome(*terminal_);
  EXPECT_EQ(line_.sent, C(7, 0) + "\fNot now.\r\n");
}

TEST_F(OutcomesTest, MaximumPagesBeepsWithTheCountAndOffersShortly) {
  line_.type("n");
  MaximumPagesOutcome(*terminal_);
  // Cut before the offer's words, the output still holds the line end that opens the short prompt,
  // hence the second one expected here.
  EXPECT_EQ(line_.sent.substr(0, line_.sent.find("Leave Sam")),
            C(7, 0) + "\f" + C(12, 0) + "\aYou have tried to page Sam 4 times now, he isn't availble\r\n" +
                "at this moment...\r\n\r\n");
  EXPECT_EQ(Log(), "+ 13:20:05  Maximum number of pages reached\r\n");
}

TEST_F(OutcomesTest, IgnoredAndNoResponseLogTheirLines) {
  line_.type("k");
  IgnoredOutcome(*terminal_);
  EXPECT_EQ(line_.sent, C(12, 0) + "\fSorry, you are not allowed to page Sam\r\n\r\n" + C(15, 0) +
                            "Press a key to continue...");
  // Cleared so that the search below sees the no-response screen alone.
  line_.sent.clear();
  line_.type("n");
  NoResponseOutcome(*terminal_);
  EXPECT_NE(line_.sent.find("can only paged between"), std::string::npos);
  line_.type("n");
  // Only two lines are expected below, so a line logged here would fail the comparison.
  NotAllowedOutcome(*terminal_);  // logs nothing
  EXPECT_EQ(Log(), "+ 13:20:05  Joe Caller exists in YAKKA.IGN, ignoring user\r\n"
                   "+ 13:20:05  No response from sysop\r\n");
}

}  // namespace
}  // namespace yakka
