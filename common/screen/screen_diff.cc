/*
 * Finds changed cells one run per call: next() resumes at the saved row and column, passes over
 * rows whose generation rules out a change, and compares the rest cell by cell.
 */
#include "common/screen/screen_diff.h"

namespace yakka {

ScreenDiff::ScreenDiff(const CellBuffer& shown, const CellBuffer& now, BlinkPhases phases)
    : shown_(shown), now_(now), phases_(phases) {}

bool ScreenDiff::row_may_differ(int row) const {
  if (phases_.shown_off != phases_.now_off) return true;
  // A buffer older than what was shown is not a later state of it.
  if (now_.generation() < shown_.generation()) return true;
  // Equal means unchanged: a copy taken at generation 12 already holds a row last changed at 12.
  return now_.row_generation(row) > shown_.generation();
}

bool ScreenDiff::differs(const Cell* shown, const Cell* now, int col) const {
  return InBlinkPhase(shown[col - 1], phases_.shown_off) != InBlinkPhase(now[col - 1], phases_.now_off);
}

std::optional<CellRun> ScreenDiff::next() {
  for (; row_ <= kScreenRows; ++row_, col_ = 1) {
    // Past column 1 the row has already passed this test.
    if (col_ == 1 && !row_may_differ(row_)) continue;
    const Cell* shown = shown_.row_cells(row_);
    const Cell* now = now_.row_cells(row_);
    while (col_ <= kScreenCols && !differs(shown, now, col_)) ++col_;
    if (col_ > kScreenCols) continue;
    CellRun run{row_, col_, col_};
    while (run.last < kScreenCols && differs(shown, now, run.last + 1)) ++run.last;
    // After a run ending at column 80 this is 81, so the next call moves on to the following row.
    col_ = run.last + 1;
    return run;
  }
  return std::nullopt;
}

}  // namespace yakka
