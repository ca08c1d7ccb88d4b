#include "common/host/page_hours.h"

#include <algorithm>

#include "common/host/text.h"

namespace yakka {

int MinutesOfTime(std::string_view hh_mm) {
  // A text shorter than four characters shares characters between the two
  // halves, as the PC's LEFT$ and RIGHT$ did.
  std::string_view hours = hh_mm.substr(0, std::min<size_t>(2, hh_mm.size()));
  std::string_view minutes = hh_mm.substr(hh_mm.size() - std::min<size_t>(2, hh_mm.size()));
  // Two characters hold at most two digits, so the sum stays small.
  return static_cast<int>(60 * LeadingNumber(hours) + LeadingNumber(minutes));
}

PageWindow MakePageWindow(std::string_view start, std::string_view end, int now_minutes) {
  PageWindow window{now_minutes, MinutesOfTime(start), MinutesOfTime(end)};
  if (window.end < window.start) {
    window.end += kMinutesPerDay;
    if (window.now < window.start) window.now += kMinutesPerDay;
  }
  return window;
}

bool InPageWindow(const PageWindow& window) {
  return window.start <= window.now && window.now <= window.end;
}

}  // namespace yakka
