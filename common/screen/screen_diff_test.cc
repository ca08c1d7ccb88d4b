#include "common/screen/screen_diff.h"

#include <gtest/gtest.h>

#include <vector>

namespace yakka {
namespace {

std::vector<CellRun> Runs(const CellBuffer& shown, const CellBuffer& now, BlinkPhases phases = {}) {
  std::vector<CellRun> runs;
  ScreenDiff diff(shown, now, phases);
  while (std::optional<CellRun> run = diff.next()) runs.push_back(*run);
  return runs;
}

TEST(ScreenDiff, YieldsEachRunOfChangedCellsInScreenOrder) {
  struct Case {
    const char* name;
    void (*change)(CellBuffer&);
    std::vector<CellRun> runs;
  };
  const Case cases[] = {
      {"nothing", [](CellBuffer&) {}, {}},
      {"cursor only", [](CellBuffer& b) { b.set_cursor(5, 5); }, {}},
      {"two runs in a row and one at its end",
       [](CellBuffer& b) {
         b.put_text(10, 1, "ab", 0x07);
         b.put_text(10, 5, "c", 0x07);
         b.put_text(10, 78, "xyz", 0x07);
       },
       {{10, 1, 2}, {10, 5, 5}, {10, 78, 80}}},
      {"a colour alone", [](CellBuffer& b) { b.set(1, 1, Cell{'.', 0x1F}); }, {{1, 1, 1}}},
      {"rows out of order, first and last cells",
       [](CellBuffer& b) {
         b.set(25, 80, Cell{'z', 0x07});
         b.set(1, 1, Cell{'a', 0x07});
       },
       {{1, 1, 1}, {25, 80, 80}}},
      {"a whole row", [](CellBuffer& b) { b.fill(3, 1, 3, 80, '#', 0x07); }, {{3, 1, 80}}},
      {"written back as it was", [](CellBuffer& b) { b.put_text(2, 2, "..", 0x07); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellBuffer now;
    now.fill(1, 1, 25, 80, '.', 0x07);
    const CellBuffer shown = now;
    c.change(now);
    EXPECT_EQ(Runs(shown, now), c.runs);
  }
}

// Rows the buffer has not changed since the copy are never read: what the
// renderer drew there is taken as still right.
TEST(ScreenDiff, ReadsOnlyTheRowsChangedSinceTheCopy) {
  CellBuffer now;
  const CellBuffer fresh;
  for (int i = 0; i < 3; ++i) now.put_text(5, 1, "abc", 0x07);
  CellBuffer shown = fresh;
  shown.set(1, 1, Cell{'?', 0x07});  // stands for cells the renderer already drew
  ASSERT_LT(shown.generation(), now.generation());
  EXPECT_EQ(Runs(shown, now), (std::vector<CellRun>{{5, 1, 3}}));
  // A buffer older than the copy is no later state of it: every row counts.
  EXPECT_EQ(Runs(now, fresh), (std::vector<CellRun>{{5, 1, 3}}));
}

// Hidden blinking cells are blanks: a change under them shows only when the
// phase turns, and a turn redraws the blinking cells of unchanged rows.
TEST(ScreenDiff, ComparesCellsAsTheirBlinkPhasesShowThem) {
  CellBuffer shown;
  shown.put_text(2, 1, "AB", 0x8F);
  shown.put_text(2, 4, "c", 0x07);
  CellBuffer now = shown;
  EXPECT_EQ(Runs(shown, now, {false, true}), (std::vector<CellRun>{{2, 1, 2}}));
  EXPECT_EQ(Runs(shown, now, {true, false}), (std::vector<CellRun>{{2, 1, 2}}));
  EXPECT_EQ(Runs(shown, now, {true, true}), std::vector<CellRun>{});

  now.put_text(2, 1, "XY", 0x8F);
  EXPECT_EQ(Runs(shown, now, {true, true}), std::vector<CellRun>{});
  EXPECT_EQ(Runs(shown, now, {false, false}), (std::vector<CellRun>{{2, 1, 2}}));
  EXPECT_EQ(InBlinkPhase(Cell{'X', 0x8F}, true), (Cell{' ', 0x8F}));
  EXPECT_EQ(InBlinkPhase(Cell{'X', 0x0F}, true), (Cell{'X', 0x0F}));
}

// The console's buffer takes the door's screen with copy_from; the diff of
// what it last drew must then show the new rows, whatever the door
// buffer's own generations.
TEST(ScreenDiff, SeesWhatCopyFromBroughtIn) {
  CellBuffer local;
  for (int i = 0; i < 50; ++i) local.put_text(1, 1, "local", 0x07);
  const CellBuffer drawn = local;
  CellBuffer door;
  door.put_text(1, 1, "local", 0x07);
  door.put_text(12, 40, "door", 0x1E);
  local.copy_from(door);
  EXPECT_EQ(Runs(drawn, local), (std::vector<CellRun>{{12, 40, 43}}));
}

}  // namespace
}  // namespace yakka
