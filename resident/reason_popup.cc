#include "resident/reason_popup.h"

#include <algorithm>

namespace yakka {

PopupRows LayOutPopup(const ReasonLines& lines, uint8_t attribute, int rows, int cols) {
  PopupRows out;
  if (rows <= 0 || cols <= 0) return out;
  int count = std::min(rows, 2);
  out.first_row = rows - count;
  const std::string* texts[2] = {&lines.first, &lines.second};
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < cols; ++c) {
      size_t i = static_cast<size_t>(c);
      out.pairs += i < texts[r]->size() ? (*texts[r])[i] : ' ';
      out.pairs += static_cast<char>(attribute);
    }
  }
  return out;
}

bool ReasonPopup::start(std::string* error) {
  if (active_) return true;
  // The file is read before the screen is touched, as the door may be
  // writing it; the screen is then changed for as short a time as can be.
  ReasonLines lines = ReadReasonFile(resolver_, settings_.system_directory);
  if (!screen_.open(settings_.screen_path, error)) return false;
  if (!screen_.read(&saved_)) {
    if (error != nullptr) *error = settings_.screen_path + ": not a text screen";
    screen_.close();
    return false;
  }
  shown_ = LayOutPopup(lines, settings_.attribute, saved_.rows, saved_.cols);
  if (!shown_.pairs.empty()) screen_.write(saved_, shown_.first_row, 0, shown_.pairs);
  end_tick_ = TicksAt(clock_.monotonic_ms()) + settings_.ticks;
  active_ = true;
  return true;
}

int64_t ReasonPopup::ms_left() const {
  if (!active_) return 0;
  return MsUntilTick(clock_.monotonic_ms(), end_tick_);
}

namespace {

// How many rows the screen has scrolled up since the pop-up was drawn: the
// smallest shift at which one of its rows is found whole. 0 when none is
// (nothing moved, or the program wrote over every row of it).
int ScrolledRows(const ScreenCells& now, const PopupRows& shown) {
  const size_t row_bytes = 2 * static_cast<size_t>(now.cols);
  const int count = static_cast<int>(shown.pairs.size() / row_bytes);
  for (int shift = 0; shift < shown.first_row + count; ++shift) {
    for (int r = 0; r < count; ++r) {
      const int at = shown.first_row + r - shift;
      if (at < 0 || at >= now.rows) continue;
      if (now.cells.compare(now.offset(at, 0), row_bytes, shown.pairs, static_cast<size_t>(r) * row_bytes,
                            row_bytes) == 0) {
        return shift;
      }
    }
  }
  return 0;
}

}  // namespace

void ReasonPopup::finish() {
  if (!active_) return;
  active_ = false;
  ScreenCells now;
  // A console resized meanwhile has been redrawn by its program: the saved
  // cells no longer fit it.
  if (!shown_.pairs.empty() && screen_.read(&now) && now.rows == saved_.rows &&
      now.cols == saved_.cols) {
    // Output of the foreground program may have scrolled the pop-up up: its
    // cells are put back where they are now, with what lay under them. Rows
    // that left the top of the screen cannot be reached any more.
    const int shift = ScrolledRows(now, shown_);
    const size_t row_bytes = 2 * static_cast<size_t>(now.cols);
    const int count = static_cast<int>(shown_.pairs.size() / row_bytes);
    for (int r = 0; r < count; ++r) {
      const int at = shown_.first_row + r - shift;
      if (at < 0) continue;
      const size_t from = static_cast<size_t>(r) * row_bytes;
      const size_t under = saved_.offset(shown_.first_row + r, 0);
      std::string back = now.cells.substr(now.offset(at, 0), row_bytes);
      for (size_t i = 0; i + 1 < back.size(); i += 2) {
        // A cell the program has written since keeps the newer contents.
        bool untouched = back[i] == shown_.pairs[from + i] && back[i + 1] == shown_.pairs[from + i + 1];
        if (untouched) {
          back[i] = saved_.cells[under + i];
          back[i + 1] = saved_.cells[under + i + 1];
        }
      }
      screen_.write(saved_, at, 0, back);
    }
  }
  screen_.close();
}

}  // namespace yakka
