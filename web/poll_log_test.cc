#include "web/poll_log.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

constexpr int64_t kPollMs = 10000;

TEST(PollLogTest, RepeatsAreCountedAndChangesLoggedAtOnce) {
  PollLog polls;
  EXPECT_EQ(polls.pass("1.2.3.4", "200", "first", 0), "first");
  for (int64_t t = kPollMs; t < PollLog::kSummaryMs; t += kPollMs) EXPECT_EQ(polls.pass("1.2.3.4", "200", "x", t), std::nullopt);
  // Another browser is its own.
  EXPECT_EQ(polls.pass("5.6.7.8", "200", "other", kPollMs), "other");
  // An hour on, the count comes with the next line.
  EXPECT_EQ(polls.pass("1.2.3.4", "200", "later", PollLog::kSummaryMs),
            "later (and 359 more like it since the last)");
  // A changed answer, and the change back, at once.
  EXPECT_EQ(polls.pass("1.2.3.4", "503", "busy", PollLog::kSummaryMs + kPollMs),
            "busy");
  EXPECT_EQ(polls.pass("1.2.3.4", "200", "back", PollLog::kSummaryMs + 2 * kPollMs), "back");
  EXPECT_EQ(polls.pass("1.2.3.4", "200", "x", PollLog::kSummaryMs + 3 * kPollMs), std::nullopt);
}

TEST(PollLogTest, OnlyTheMessageListIsAPoll) {
  EXPECT_TRUE(PollLog::IsPoll("GET", "/api/messages"));
  EXPECT_FALSE(PollLog::IsPoll("POST", "/api/messages"));
  EXPECT_FALSE(PollLog::IsPoll("GET", "/api/messages/3"));
  EXPECT_FALSE(PollLog::IsPoll("GET", "/api/history"));
}

}  // namespace
}  // namespace yakka
