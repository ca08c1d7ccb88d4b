/*
 * Pins the exact wording of the page announcement: a city follows the caller's name in brackets,
 * and an empty one leaves neither brackets nor a stray space.
 */
#include "console/wait_for_page.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(PageAnnouncement, CityInBracketsOnlyWhenThereIsOne) {
  console_protocol::NodeStatus page;
  page.node = 3;
  page.caller = "Anna Caller";
  page.reason = "Help with the modem";
  page.city = "Lund";
  EXPECT_EQ(PageAnnouncement(page), "Node 3 is paging: Anna Caller (Lund): Help with the modem");
  page.city.clear();
  EXPECT_EQ(PageAnnouncement(page), "Node 3 is paging: Anna Caller: Help with the modem");
}

}  // namespace
}  // namespace yakka
