/*
 * Builds the bar as one fixed-width string and paints it into the local cell buffer, then paints
 * the clock's colon again in a blinking attribute, which works only while the text keeps that
 * colon in its fixed column.
 */
#include "door/output/status_bar.h"

namespace yakka {

namespace {

// One less than the half's width, so a cut text still leaves a blank before the clock. The 52
// columns put the bracket in column 53 and, after two hour digits, the colon in 56.
constexpr int kCallerHalfCut = 51;
constexpr int kCallerHalfWidth = 52;

std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string StatusBarText(const DoorState& state, const LocalTime& now) {
  if (state.run.paging_off) {
    return Fit(std::string(28, ' ') + "- PAGING IS TURNED OFF -", kStatusWidth);
  }
  const CallerInfo& caller = state.caller;
  std::string first = " " + caller.name_and_city() + " at " +
                      std::to_string(state.run.baud) + " Baud";
  if (first.size() > kCallerHalfCut) first.resize(kCallerHalfCut);
  first = Fit(first, kCallerHalfWidth);
  std::string second = "[" + FormatHourMinute(now) + "]   " +
                       std::to_string(caller.minutes_left()) + " Minutes Left";
  return Fit(first + second, kStatusWidth);
}

void DrawStatusBar(Console& console, const DoorState& state, const LocalTime& now) {
  CellBuffer& screen = console.screen();
  const int row = screen.cursor_row();
  const int col = screen.cursor_col();
  const bool colour = state.run.colour_display;
  const ColourPair bar = state.settings.bar;
  const uint8_t blinking_mono = MakeAttr(16, 7);

  const std::string text = StatusBarText(state, now);
  if (state.run.paging_off) {
    screen.put_text(kStatusRow, 1, text, colour ? MakeAttr(bar.fg, bar.bg) : blinking_mono);
  } else {
    screen.put_text(kStatusRow, 1, text, colour ? MakeAttr(bar.fg, bar.bg) : MakeAttr(0, 7));
    // Masking to 15 before adding 16 keeps a foreground that already blinks from running past 31.
    const uint8_t colon = colour ? MakeAttr((bar.fg & 15) + 16, bar.bg) : blinking_mono;
    screen.put_text(kStatusRow, kStatusColonCol, text.substr(kStatusColonCol - 1, 1), colon);
  }
  console.ansi().set_attr(MakeAttr(7, 0));
  screen.set_cursor(row, col);
}

}  // namespace yakka
