/*
 * Checks code replacement against one fixed door state and one fixed time, so the expected texts
 * can be written out literally. Sample and Now supply these, and each test takes a fresh state and
 * changes just the fields it is about.
 */
#include "door/output/control_codes.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

// The values differ so that a mixed-up letter shows: each flags string has its X in another place,
// and codes Q to T are 1, 2, -3 and 4.
DoorState Sample() {
  DoorState s;
  s.caller.full_name = "Joe Caller";
  s.caller.first_name = "Joe";
  s.caller.city = "Utrecht";
  // Empty here and filled for the home phone, so both outcomes of the None rule are covered.
  s.caller.data_phone = "";
  s.caller.home_phone = "030-123456";
  s.caller.last_date = "03-04-91";
  s.caller.last_time = "21:15";
  s.caller.flags = {"X-------", "-X------", "--X-----", "---X----"};
  s.caller.security = 100000;  // 32-bit
  s.caller.code_q = 1;
  s.caller.code_r = 2;
  s.caller.code_s = -3;
  s.caller.code_t = 4;
  s.caller.page_count = 2;
  s.bbs.sysop_name = "Sam Sysop";
  s.bbs.sysop_first_name = "Sam";
  s.settings.page_start = "08:00";
  s.settings.page_end = "22:30";
  s.run.baud = 2400;
  s.run.today = 5;  // Thursday
  return s;
}

LocalTime Now() {
  LocalTime t;
  t.year = 1991;
  t.month = 3;
  t.day = 5;
  t.hour = 14;
  t.minute = 7;
  t.second = 22;
  return t;
}

// Some literals are split after the code because a hex escape takes in every hex digit that
// follows: without the split, A, B, D, E, F or 1 would become part of the character's number.
TEST(ControlCodes, ReplacementTable) {
  DoorState state = Sample();
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Hello \x06w!", "Hello Joe!"},
      {"\x06" "A\x06" "B", "Joe CallerUtrecht"},
      {"\x06" "D/\x06" "E", "None/030-123456"},
      {"\x06" "F \x06" "G", "03-04-91 21:15"},
      {"\x06h\x06i\x06j\x06k", "X--------X--------X--------X----"},
      {"\x06O \x06Q \x06R \x06S \x06T", "100000 1 2 -3 4"},
      {"\x06X/\x06Y", "Sam Sysop/Sam"},
      {"\x0b" "F", "2"},
      {"[\x0bG]", "[Thuesday ]"},
      {"\x0bI", "14:07:22"},
      {"\x0bJ", "05-Mar-1991"},
      {"\x0bL-\x0bP", "08:00-22:30"},
      {"\x0bR \x0bs", "2400 Thu"},
      {"ends \x06" "A", "ends Joe Caller"},
      {"lone \x06", "lone \x06"},
      {"\x06Z", "\x06Z"},
      {"\x0b" "A", "\x0b" "A"},
      {"\x06\x06" "A", "\x06\x06" "A"},  // the second code is the first one's letter
      {"\x06" "1x", "\x06" "1x"},
      {"pause \x01 stays", "pause \x01 stays"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceControlCodes(c.in, state, Now()), c.out) << c.in;
  }
}

TEST(ControlCodes, EmptyReplacementThenCodeAndNoRescan) {
  DoorState state = Sample();
  state.caller.city = "";
  // The empty city is a known code with nothing to show, so it vanishes and the code right after
  // it is still found.
  EXPECT_EQ(ReplaceControlCodes("\x06" "B\x06W", state, Now()), "Joe");
  // A replacement that itself holds a code is sent as it is.
  state.caller.full_name = "Odd\x06W";
  // A second scan would have turned the inserted code and W into Joe.
  EXPECT_EQ(ReplaceControlCodes("\x06" "A!", state, Now()), "Odd\x06W!");
}

TEST(ControlCodes, EveryWeekdayNameIsNineCharacters) {
  DoorState state = Sample();
  const char* names[] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                         "Thuesday ", "Friday   ", "Saturday "};
  for (int day = 1; day <= 7; ++day) {
    state.run.today = day;
    EXPECT_EQ(ReplaceControlCodes("\x0bG", state, Now()), names[day - 1]);
  }
}

}  // namespace
}  // namespace yakka
