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

// Every cell that differs, found the slow way: the runs a diff must give.
std::vector<CellRun> AllRuns(const CellBuffer& shown, const CellBuffer& now) {
  std::vector<CellRun> runs;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (shown.at(row, col) == now.at(row, col)) continue;
      if (!runs.empty() && runs.back().row == row && runs.back().last == col - 1) {
        runs.back().last = col;
      } else {
        runs.push_back({row, col, col});
      }
    }
  }
  return runs;
}

// A scroll moves rows, not cells: the renderer's copy, taken before, must
// still be told of every cell that now shows something else, and of no
// other, however the rows are stored on either side.
TEST(ScreenDiff, SeesEveryCellAScrollChanged) {
  struct Case {
    const char* name;
    void (*change)(CellBuffer&);
  };
  const Case cases[] = {
      {"one line of the text area", [](CellBuffer& b) { b.scroll_up(1, 1, 24, 80, 1, 0x07); }},
      {"a window by three, its freed rows in another colour",
       [](CellBuffer& b) { b.scroll_up(14, 1, 24, 80, 3, 0x1F); }},
      {"many times round, then a line typed",
       [](CellBuffer& b) {
         for (int i = 0; i < 40; ++i) b.scroll_up(1, 1, 24, 80, 1, 0x07);
         b.put_text(24, 1, "typed", 0x0E);
       }},
      {"part of the width", [](CellBuffer& b) { b.scroll_up(2, 10, 12, 40, 2, 0x07); }},
      {"blank rows onto blank rows", [](CellBuffer& b) { b.scroll_up(20, 1, 25, 80, 2, 0x07); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellBuffer now;
    for (int i = 0; i < 7; ++i) now.scroll_up(1, 1, 24, 80, 1, 0x07);  // rows out of screen order
    for (int row = 1; row <= 17; ++row) now.put_text(row, row, "row " + std::to_string(row), 0x07);
    const CellBuffer shown = now;
    c.change(now);
    EXPECT_EQ(Runs(shown, now), AllRuns(shown, now));
  }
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
