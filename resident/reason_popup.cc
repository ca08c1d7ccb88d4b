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

void ReasonPopup::finish() {
  if (!active_) return;
  active_ = false;
  ScreenCells now;
  // A console resized meanwhile has been redrawn by its program: the saved
  // cells no longer fit it.
  if (!shown_.pairs.empty() && screen_.read(&now) && now.rows == saved_.rows &&
      now.cols == saved_.cols) {
    size_t start = saved_.offset(shown_.first_row, 0);
    std::string back = now.cells.substr(start, shown_.pairs.size());
    for (size_t i = 0; i + 1 < back.size(); i += 2) {
      bool untouched = back[i] == shown_.pairs[i] && back[i + 1] == shown_.pairs[i + 1];
      if (untouched) {
        back[i] = saved_.cells[start + i];
        back[i + 1] = saved_.cells[start + i + 1];
      }
    }
    screen_.write(saved_, shown_.first_row, 0, back);
  }
  screen_.close();
}

}  // namespace yakka
