/*
 * Edits the page hours of one weekday through two input boxes in turn, writing straight into the
 * settings.
 */
#include "utility/page_times.h"

#include "utility/boxes.h"
#include "utility/text_util.h"

namespace yakka::cfg {

std::string WeekdayName(int day) {
  // Nine characters per name, blank-padded: day 4 starts at 27 and reads Wednesday, which fills
  // its slot.
  static constexpr char kNames[] = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";
  if (day < 1 || day > 7) return "";
  return TrimRight(std::string_view(kNames).substr(static_cast<size_t>(day - 1) * 9, 9));
}

void EditPageTimes(ScreenServices& ui, UtilitySettings& settings, int day) {
  if (day < 1 || day > 7) return;
  PageTimes& times = settings.page_times[static_cast<size_t>(day - 1)];
  std::string name = WeekdayName(day);
  std::string start = InputBox(ui, 9, 9, " Give Page-Start-Time For " + name + " (HH:MM) ",
                               times.start, 6, 6, true);
  if (start == kEscapeText) return;
  // Stored before the end time is asked, so Escape in the second box keeps the new start.
  times.start = start;
  std::string end = InputBox(ui, 9, 9, " Give Page-End-Time For " + name + " (HH:MM) ",
                             times.end, 6, 6, true);
  if (end != kEscapeText) times.end = end;
}

}  // namespace yakka::cfg
