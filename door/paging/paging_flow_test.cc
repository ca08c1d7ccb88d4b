#include "door/paging/paging_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class CheckPageTest : public test::TerminalFixture<> {
 protected:
  CheckPageTest() {
    state_.run.system_directory = dir_.path() + "/";
    state_.caller.full_name = "Joe Caller";
    // The start is later than the end, so the hours wrap: 23:30 and 01:30 are inside, 02:01 and
    // 12:00 outside.
    state_.settings.page_start = "22:00";
    state_.settings.page_end = "02:00";
    // The count includes the page being made: with a limit of 3, a count of 3 passes and 4 is
    // refused.
    state_.bbs.max_pages = 3;
  }
  void At(int hour, int minute) {
    LocalTime t;
    t.hour = hour, t.minute = minute;
    clock_.set_local(t);
  }

};

TEST_F(CheckPageTest, DecisionTable) {
  struct Case {
    const char* name;
    int hour, minute;
    bool ignored, vip, forced, scroll_off;
    int page_status, page_count;
    PageDecision decision;
    bool vip_after;
  } cases[] = {
      {"inside at 23:30", 23, 30, false, false, false, false, 1, 1, PageDecision::kAllowed, false},
      {"inside at 01:30", 1, 30, false, false, false, false, 1, 1, PageDecision::kAllowed, false},
      {"outside at 02:01", 2, 1, false, false, false, false, 1, 1, PageDecision::kNotAllowed, false},
      {"ignored inside", 23, 30, true, false, false, false, 1, 1, PageDecision::kIgnored, false},
      {"ignored outside", 12, 0, true, false, false, false, 1, 1, PageDecision::kIgnored, false},
      {"on both lists is ignored", 23, 30, true, true, false, false, 1, 1, PageDecision::kIgnored, false},
      {"forced ignores the lists", 12, 0, true, false, true, false, 2, 9, PageDecision::kAllowed, false},
      {"VIP outside the hours", 12, 0, false, true, false, false, 1, 9, PageDecision::kAllowed, true},
      {"VIP while paging is off", 23, 30, false, true, false, true, 1, 1, PageDecision::kNotAllowed, false},
      {"page status 2", 23, 30, false, false, false, false, 2, 1, PageDecision::kNotAllowed, false},
      {"third page of three", 23, 30, false, false, false, false, 1, 3, PageDecision::kAllowed, false},
      {"fourth page of three", 23, 30, false, false, false, false, 1, 4, PageDecision::kMaximumPages, false},
      {"no limit by page status 3", 23, 30, false, false, false, false, 3, 4, PageDecision::kAllowed, false},
  };
  for (const Case& c : cases) {
    // The odd case and the blanks around the name require a match that trims and ignores case.
    dir_.write("YAKKA.IGN", c.ignored ? "  joe CALLER \r\n" : "Someone Else\r\n");
    dir_.write("YAKKA.VIP", c.vip ? "Ann\r\nJoe Caller\r\n" : "");
    state_.run.forced = c.forced;
    state_.run.paging_off = c.scroll_off;
    state_.run.page_status = c.page_status;
    state_.caller.page_count = static_cast<int16_t>(c.page_count);
    At(c.hour, c.minute);
    EXPECT_EQ(CheckPage(*terminal_), c.decision) << c.name;
    // The test never resets the VIP flag itself. The row after "VIP outside the hours" expects
    // false, so CheckPage() has to clear a flag left set.
    EXPECT_EQ(state_.run.vip, c.vip_after) << c.name;
    // Status 2 sets the flag even in the forced row, where the page is still allowed.
    if (c.page_status == 2) {
      EXPECT_TRUE(state_.run.paging_off) << c.name;
    }
  }
}

TEST_F(CheckPageTest, MissingListsAreEmpty) {
  At(23, 30);
  EXPECT_EQ(CheckPage(*terminal_), PageDecision::kAllowed);
  EXPECT_FALSE(state_.run.vip);
}

// The host's menu Enter, waiting when the door starts or close behind, is
// dropped and logged; what the caller types once the door is under way is
// kept, and so are the sysop's keys. The discard itself never waits: the
// door's own waits and reads drop what comes in the window.
class TypeAheadTest : public test::TerminalFixture<> {
 protected:
  TypeAheadTest() { state_.settings.log_file = dir_.file("YAKKA.LOG"); }
  std::string Log() { return dir_.exists("YAKKA.LOG") ? dir_.read("YAKKA.LOG") : ""; }
};

TEST_F(TypeAheadTest, WhatCameBeforeTheFirstPromptIsDropped) {
  const struct {
    const char* name;
    std::string waiting;  // typed before the door started
    int64_t later_ms;     // then `later` at this time after the start (-1: none)
    std::string later;
    size_t at_once;       // dropped by the discard itself
    size_t dropped;       // dropped in all
    std::string left;
  } cases[] = {
      {"nothing typed", "", -1, "", 0, 0, ""},
      {"the menu Enter", "\r", -1, "", 1, 1, ""},
      {"an Enter close behind the start", "\r", 100, "b", 1, 2, ""},
      {"typing once the door is under way", "", 400, "b", 0, 0, "b"},
      {"the bound counts the whole window", std::string(4095, 'x'), 100, "bc", 4095, 4096, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("YAKKA.LOG", "");
    line_.incoming.clear();
    line_.type(c.waiting);
    const int64_t start = clock_.monotonic_ms();
    if (c.later_ms >= 0) poller_.at(start + c.later_ms, [this, &c] { line_.type(c.later); });
    EXPECT_EQ(DiscardTypeAhead(*terminal_), c.at_once);
    EXPECT_EQ(clock_.monotonic_ms(), start);
    terminal_->pause_until(start + 500);
    std::string left;
    while (!line_.incoming.empty()) left += static_cast<char>(terminal_->received());
    EXPECT_EQ(left, c.left);
    const bool logged = Log().find("the caller typed before the first prompt") != std::string::npos;
    EXPECT_EQ(logged, c.dropped > 0) << Log();
    if (c.dropped > 0) {
      const std::string count = "Discarded " + std::to_string(c.dropped) + (c.dropped == 1 ? " character " : " characters ");
      EXPECT_NE(Log().find(count), std::string::npos) << Log();
      EXPECT_EQ(Log().find("Discarded"), Log().rfind("Discarded")) << "logged once: " << Log();
    }
  }
}

// The reason prompt goes out at once, not after the window; what came
// before it goes, the reply to it stays, also close behind the start.
TEST_F(TypeAheadTest, TheFirstPromptIsNotHeldBack) {
  const struct {
    const char* name;
    std::string waiting;     // typed before the door started
    int64_t enter_ms;        // an Enter at this time after the start (-1: none)
    int64_t prompt_ms;       // the door busy with the sysop's screen until then
  } cases[] = {
      {"the menu Enter, the prompt at once", "\r", -1, 0},
      {"an Enter while the sysop's window is drawn", "", 100, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("YAKKA.LOG", "");
    line_.sent.clear();
    line_.type(c.waiting);
    const int64_t start = clock_.monotonic_ms();
    if (c.enter_ms >= 0) poller_.at(start + c.enter_ms, [this] { line_.type("\r"); });
    std::string sent_by_reply;
    poller_.at(start + c.prompt_ms + 1, [this, &sent_by_reply] {
      sent_by_reply = line_.sent;
      line_.type("hi\r");
    });
    DiscardTypeAhead(*terminal_);
    if (c.prompt_ms > 0) terminal_->pause_until(start + c.prompt_ms);
    EXPECT_EQ(clock_.monotonic_ms(), start + c.prompt_ms);
    terminal_->send("Reason for chat: ");
    std::string typed;
    EXPECT_EQ(terminal_->read_line(typed, 60), "hi");
    EXPECT_NE(sent_by_reply.find("Reason for chat: "), std::string::npos) << sent_by_reply;
    EXPECT_NE(Log().find("Discarded 1 character the caller typed"), std::string::npos) << Log();
  }
}

// After the prompt, a host's Enter that comes late within the window is
// dropped; anything else the caller types answers the prompt.
TEST_F(TypeAheadTest, OnlyALineEndIsDroppedAfterThePrompt) {
  const struct {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> typed;  // at this time after the start
    std::string answer;
    size_t dropped;
  } cases[] = {
      {"the menu Enter behind the prompt", {{20, "\r"}, {60, "hi\r"}}, "hi", 1},
      {"an answer at once", {{5, "hi\r"}}, "hi", 0},
      {"an empty answer after the window", {{300, "\r"}}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("YAKKA.LOG", "");
    line_.incoming.clear();
    const int64_t start = clock_.monotonic_ms();
    for (const auto& [at, text] : c.typed) poller_.at(start + at, [this, text = text] { line_.type(text); });
    DiscardTypeAhead(*terminal_);
    terminal_->send("Reason for chat: ");
    std::string typed;
    EXPECT_EQ(terminal_->read_line(typed, 60), c.answer);
    terminal_->end_type_ahead();
    EXPECT_EQ(Log().find("Discarded") != std::string::npos, c.dropped > 0) << Log();
    if (c.dropped == 1) {
      EXPECT_NE(Log().find("Discarded 1 character the caller"), std::string::npos) << Log();
    }
  }
}

// A run over before the window ends drops, and logs, what came all the same.
TEST_F(TypeAheadTest, TheWindowEndsWithTheRun) {
  EXPECT_EQ(DiscardTypeAhead(*terminal_), 0u);
  line_.type("\r");
  terminal_->end_type_ahead();
  EXPECT_TRUE(line_.incoming.empty());
  EXPECT_NE(Log().find("Discarded 1 character the caller typed"), std::string::npos) << Log();
}

TEST_F(TypeAheadTest, ABurstIsDroppedOnlyUpToItsBound) {
  line_.type(std::string(5000, 'x'));
  EXPECT_EQ(DiscardTypeAhead(*terminal_), 4096u);
  EXPECT_EQ(line_.incoming.size(), 5000u - 4096u);
  EXPECT_NE(Log().find("Discarded 4096 characters"), std::string::npos) << Log();
}

TEST_F(TypeAheadTest, TheSysopsKeyStays) {
  console_.type("k");
  line_.type("\r");
  EXPECT_EQ(DiscardTypeAhead(*terminal_), 1u);
  const std::optional<Key> key = terminal_->local_key();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, Key::Char('k'));
}

}  // namespace
}  // namespace yakka
