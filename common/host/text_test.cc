/*
 * Checks number reading with its rounding and limits, the range checks of the 16-bit and 32-bit
 * readers, and the trimming, case and directory helpers.
 */
#include "common/host/text.h"

#include <gtest/gtest.h>

#include "common/host/host_error.h"

namespace yakka {
namespace {

TEST(LeadingNumberTest, ReadsTheLeadingDecimalNumber) {
  // The table covers texts without digits, both signs, rounding on either side of a half, and
  // stops at a comma, a blank or a letter: "0x10" ends at the x and gives 0.
  const struct {
    const char* text;
    int64_t number;
  } cases[] = {
      {"", 0},          {"abc", 0},     {"-", 0},        {".", 0},
      {"14", 14},       {"  14,4", 14}, {"\t7x", 7},     {"+3", 3},
      {"-12 BAUD", -12}, {"2.5", 3},    {"2.49", 2},     {"-2.5", -3},
      {".7", 1},        {"5.", 5},      {"1 2", 1},      {"0x10", 0},
      {"99999999999999999999999999", 1000000000000000000},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(LeadingNumberTest, SixteenBitFieldsTakeOnlyWhatFits) {
  EXPECT_EQ(LeadingInt16("32767"), 32767);
  EXPECT_EQ(LeadingInt16("-32768"), -32768);
  // Rounds up to the largest value that still fits.
  EXPECT_EQ(LeadingInt16("32766.5"), 32767);
  // "32767.5" is too large only after rounding, and the last text is first held at 1e18, which
  // must still be refused.
  for (const char* too_large : {"32768", "-32769", "32767.5", "99999999999999999999"}) {
    try {
      LeadingInt16(too_large);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << too_large << " was taken";
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), 6) << too_large;
    }
  }
  EXPECT_EQ(LeadingInt32("2147483647"), 2147483647);
  EXPECT_THROW(LeadingInt32("2147483648"), HostError);
}

TEST(TextTest, TrimCaseAndFirstWord) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // Only ASCII letters have case; code page 437 letters stay as they are.
  EXPECT_EQ(ToUpper("c:\\ra\\x\x84z"), "C:\\RA\\X\x84Z");
  EXPECT_EQ(FirstWord("Joe Sysop"), "Joe");
  EXPECT_EQ(FirstWord("Sysop"), "Sysop");
  EXPECT_EQ(FirstWord(" Sysop"), "");
  EXPECT_EQ(WithBackslash("C:\\RA"), "C:\\RA\\");
  EXPECT_EQ(WithBackslash("C:\\RA\\"), "C:\\RA\\");
  EXPECT_EQ(WithBackslash("/srv/bbs/"), "/srv/bbs/");
  // An empty directory turns into the root.
  EXPECT_EQ(WithBackslash(""), "\\");
}

}  // namespace
}  // namespace yakka
