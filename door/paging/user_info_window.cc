/*
 * Draws the window by building one string of colours, cursor moves and text, then writing it to
 * the local screen in a single call. The frame is drawn first, then the labels, then the values on
 * top, so a value lands in the gap its label leaves. Label and value rows are counted separately
 * and must stay in step.
 */
#include "door/paging/user_info_window.h"

#include <algorithm>

#include "common/screen/framed_window.h"
#include "door/output/ansi_sequences.h"
#include "common/host/formatters.h"
#include "common/host/text.h"

namespace yakka {

namespace {

constexpr int kLabelCol = 3;
constexpr int kValueCol = 25;
constexpr int kLastTimeCol = 38;

// Short text gives an empty part, because substr throws when the start lies past the end.
std::string Part(std::string_view text, size_t from, size_t count) {
  return from < text.size() ? std::string(text.substr(from, count)) : std::string();
}

// A host that keeps no last call (DOOR32.SYS has none) leaves the date empty.
bool CalledBefore(std::string_view mm_dd_yy) { return mm_dd_yy.find_first_not_of(' ') != std::string_view::npos; }

}  // namespace

// Fields are cut by position and the separators are not checked. A month without an abbreviation
// leaves a gap: "13-01-91" gives "01--91".
std::string LastCallDate(std::string_view mm_dd_yy) {
  if (!CalledBefore(mm_dd_yy)) return "never";
  const int month = static_cast<int>(LeadingNumber(Part(mm_dd_yy, 0, 2)));
  return Part(mm_dd_yy, 3, 2) + "-" + MonthAbbreviation(month) + "-" + Part(mm_dd_yy, 6, 2);
}

void DrawFramedWindowOnRect(Terminal& terminal, int fg, int bg, int left, int top, int right, int bottom) {
  // The pause is worked out from the area inside the border: 1,6,79,20 becomes 2,7,78,19.
  FramedWindow pace;
  pace.left = left + 1, pace.top = top + 1, pace.right = right - 1, pace.bottom = bottom - 1;
  const int pause_ms = pace.step_pause_ms();
  // The opening frames are for the sysop's eyes; without a screen they
  // would only keep the caller waiting.
  const bool seen = terminal.console().shows_screen();
  FramedWindowOnRect(terminal.console().screen(), fg, bg, left, top, right, bottom, [&] {
    if (!seen) return;
    terminal.present();
    terminal.pause_until(terminal.now_ms() + pause_ms);
  });
}

void DrawUserInfoWindow(Terminal& terminal) {
  const DoorState& state = terminal.state();
  const CallerInfo& caller = state.caller;
  DrawFramedWindowOnRect(terminal, 9, 0, 1, 6, 79, 20);

  const std::string minutes = std::to_string(caller.minutes_left());
  const std::string download = std::to_string(caller.download_limit);
  const std::string pages = std::to_string(caller.page_count);
  // Labels with a trailing unit hold as many blanks as the number has digits: "40" gets two, so "
  // Minutes" follows it directly once the value is written.
  const std::string labels[] = {
      "Name ...............: ",
      "City ...............: ",
      "Data-Phone .........: ",
      "Home-Phone .........: ",
      CalledBefore(caller.last_date) ? "Last time called ...:           at" : "Last time called ...: ",
      "Security-level .....: ",
      "Security-flag A ....: ",
      "Security-flag B ....: ",
      "Security-flag C ....: ",
      "Security-flag D ....: ",
      "Time-Limit .........: " + std::string(minutes.size(), ' ') + " Minutes",
      "Download-Limit .....: " + std::string(download.size(), ' ') + " Kb",
      "Number of pages ....: " + std::string(pages.size(), ' ') + " Times",
  };
  std::string text = terminal.colour(11, 0);
  // Rows run from 7 to 19 in array order. A label added or moved here needs the fixed value rows
  // below changed too.
  int row = 7;
  for (const std::string& label : labels) text += CursorSequence(kLabelCol, row++) + label;

  const std::string yellow = terminal.colour(14, 0);
  text += yellow + CursorSequence(kValueCol, 7) + caller.full_name;
  // No cursor move here: the mark follows the name, whatever its length. Its colour stays in force
  // until yellow is sent again for the city.
  if (state.run.vip) text += terminal.colour(28, 0) + " (VIP)";
  text += yellow + CursorSequence(kValueCol, 8) + caller.city;
  text += CursorSequence(kValueCol, 9) + caller.data_phone;
  text += CursorSequence(kValueCol, 10) + caller.home_phone;
  text += CursorSequence(kValueCol, 11) + LastCallDate(caller.last_date);
  if (CalledBefore(caller.last_date)) text += CursorSequence(kLastTimeCol, 11) + caller.last_time;
  text += CursorSequence(kValueCol, 12) + std::to_string(caller.security);
  for (int flag = 0; flag < 4; ++flag) {
    text += CursorSequence(kValueCol, 13 + flag) + caller.flags[static_cast<size_t>(flag)];
  }
  text += CursorSequence(kValueCol, 17) + minutes;
  text += CursorSequence(kValueCol, 18) + download;
  text += CursorSequence(kValueCol, 19) + pages;
  text += CursorSequence(1, 22);
  terminal.local_write(text);
  terminal.present();
}

}  // namespace yakka
