/*
 * Feeds PageWatch batches of statuses, each standing for one read, and checks which of them give a
 * page. One watch goes through all batches of a case, since whether a yell is new depends on what
 * came before.
 */
#include "console/page_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace yakka {
namespace {

console_protocol::NodeStatus Status(bool yelling, const char* reason = "") {
  console_protocol::NodeStatus status;
  status.yelling = yelling;
  status.reason = reason;
  return status;
}

TEST(PageWatch, OnlyAYellStartedAndStillOnIsAPage) {
  const struct {
    const char* name;
    std::vector<std::vector<bool>> batches;  // yelling, status by status
    std::vector<bool> pages;                 // a page after each batch
  } cases[] = {
      {"starts", {{false}, {true}}, {false, true}},
      {"on when first seen (a door started meanwhile)", {{true}}, {true}},
      {"starts and ends in one read", {{false}, {false, true, false}}, {false, false}},
      {"ends, then starts again", {{false}, {true}, {false, true}}, {false, true, true}},
      {"goes on yelling", {{false}, {true}, {true}}, {false, true, false}},
  };
  // In the case that ends and starts again, the last batch is false, true: the false clears the
  // remembered yell, so the true counts as a new start although the batch before also ended
  // yelling.
  for (const auto& c : cases) {
    PageWatch watch;
    for (size_t i = 0; i < c.batches.size(); ++i) {
      std::vector<console_protocol::NodeStatus> statuses;
      for (bool yelling : c.batches[i]) statuses.push_back(Status(yelling));
      EXPECT_EQ(watch.take(statuses).has_value(), c.pages[i]) << c.name << ", read " << i;
    }
  }
  // The page carries the latest status.
  PageWatch watch;
  watch.take(std::vector{Status(false)});
  EXPECT_EQ(watch.take(std::vector{Status(true, "first"), Status(true, "later")})->reason, "later");
}

}  // namespace
}  // namespace yakka
