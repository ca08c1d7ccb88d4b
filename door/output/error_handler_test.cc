/*
 * Checks where the closing messages land on a fake console, and which number each kind of
 * exception gets.
 */
#include "door/output/error_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "door/door_error.h"
#include "door/output/local_writer.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

TEST(ErrorHandlerTest, MessageAtTheCursorInTheCurrentColour) {
  test::FakeConsole console;
  LocalWrite(console, "\x1b[0;1;33;44mabc");
  EXPECT_EQ(ShowRunTimeError(console, 76), "Error 76 has occurred, returning to system...");
  EXPECT_EQ(console.beeps, 1);
  EXPECT_EQ(console.screen().row_text(1).substr(0, 48), "abcError 76 has occurred, returning to system...");
  // Column 4 is the first character after abc. Attribute 0x1E is background 1, blue, with
  // foreground 14, bright yellow, as set by the sequence above.
  EXPECT_EQ(console.screen().at(1, 4).attr, 0x1E);
  EXPECT_EQ(console.screen().cursor_row(), 2);
  EXPECT_EQ(console.screen().cursor_col(), 1);
}

TEST(ErrorHandlerTest, EndMessageOnALineOfItsOwn) {
  test::FakeConsole console;
  // The word half stands on row 3 without a line end, so the first message must move to row 4. It
  // ends its own line, so the next one starts on row 5 with no gap.
  LocalWrite(console, "Unpacking and Executing YAKKA V3.10\r\n\r\nhalf");
  ShowEndMessage(console, "YAKKA: Cannot locate CONFIG.RA");
  EXPECT_EQ(console.beeps, 1);
  EXPECT_EQ(console.screen().row_text(4).substr(0, 31), "YAKKA: Cannot locate CONFIG.RA ");
  ShowEndMessage(console, "Cannot init fossil...");
  EXPECT_EQ(console.screen().row_text(5).substr(0, 22), "Cannot init fossil... ");
}

TEST(ErrorHandlerTest, NumbersOfFailures) {
  EXPECT_EQ(ErrorNumberFor(FileError(61, "disk full")), 61);
  // DoorError keeps its own number, while out_of_range below falls through to the default, 5.
  EXPECT_EQ(ErrorNumberFor(DoorError(6, "overflow")), 6);
  EXPECT_EQ(ErrorNumberFor(std::bad_alloc()), 7);
  EXPECT_EQ(ErrorNumberFor(std::length_error("x")), 14);
  EXPECT_EQ(ErrorNumberFor(std::out_of_range("x")), 5);
  EXPECT_EQ(ErrorHandlerMessage(53), "Error 53 has occurred, returning to system...");
}

}  // namespace
}  // namespace yakka
