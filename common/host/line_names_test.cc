/*
 * Checks that descriptor texts are taken only when they are all digits, and that names of
 * handed-over lines give their descriptor back.
 */
#include "common/host/line_names.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(ParseFdNumber, DigitsOnly) {
  EXPECT_EQ(ParseFdNumber("0"), 0);
  EXPECT_EQ(ParseFdNumber("17"), 17);
  EXPECT_EQ(ParseFdNumber("007"), 7);
  // 99999999999 is all digits but does not fit a 32-bit int.
  for (const char* bad : {"", "-1", "+3", " 3", "3 ", "3a", "x", "99999999999"})
    EXPECT_FALSE(ParseFdNumber(bad)) << bad;
}

TEST(HandedOverLine, NameAndDescriptorRoundTrip) {
  EXPECT_EQ(HandedOverLineName(5, true), "telnet:fd:5");
  EXPECT_EQ(HandedOverLineName(0, false), "fd:0");
  EXPECT_EQ(HandedOverDescriptor("telnet:fd:5"), 5);
  EXPECT_EQ(HandedOverDescriptor("fd:12"), 12);
  // "telnet:5" fails for want of the "fd:" part.
  for (const char* other : {"/dev/ttyS0", "fd:", "telnet:fd:x", "fd:3 ", "telnet:5"})
    EXPECT_FALSE(HandedOverDescriptor(other)) << other;
}

}  // namespace
}  // namespace yakka
