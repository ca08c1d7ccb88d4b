/*
 * Decodes records that differ in their attribute byte and checks what the run takes from them.
 */
#include "door/caller_record.h"

#include <gtest/gtest.h>

#include "common/host/exitinfo.h"
#include "common/host/host_records_fixture.h"

namespace yakka {
namespace {

// Record 1 with only the attribute byte set: bit 3 is ANSI, bit 6 the editor.
std::string RecordWithAttributes(int attributes) {
  test::RecordBytes r(kExitInfoRecordSize, '\0');
  r.byte(360, attributes);
  return r.str();
}

TEST(CallerRecordTest, CallerWithoutAnsiGetsNoSplitScreen) {
  DoorState state;
  state.settings.split_screen = true;
  TakeCallerRecord(state, DecodeExitInfo(RecordWithAttributes(64)));
  EXPECT_FALSE(state.run.ansi);
  EXPECT_FALSE(state.settings.split_screen);
  // Bit 6 is set in 64, yet the editor stays off for a caller without ANSI.
  EXPECT_FALSE(state.caller.full_screen_editor);

  // Set again because the first record cleared it and TakeCallerRecord does not restore it.
  state.settings.split_screen = true;
  TakeCallerRecord(state, DecodeExitInfo(RecordWithAttributes(8 | 64)));
  EXPECT_TRUE(state.run.ansi);
  EXPECT_TRUE(state.settings.split_screen);
}

}  // namespace
}  // namespace yakka
