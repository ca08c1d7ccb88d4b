/*
 * Shows all settings on one full screen and waits for Enter, changing nothing. The fixed labels
 * are painted first and the values then go into the gaps beside them, so the rows and columns here
 * must match the label table. The screen is saved before drawing and restored at the end, which
 * keeps the caller's stack level.
 */
#include "utility/settings_view.h"

#include "utility/screen_services.h"

namespace yakka::cfg {
namespace {

constexpr Colour kFrame{15, 1}, kFrameMono{7, 0};
constexpr Colour kHeading{11, 1}, kHeadingMono{7, 0};
constexpr Colour kLabel{14, 1}, kLabelMono{7, 0};
// On a monochrome display the bright foreground is what sets the values apart from the labels.
constexpr Colour kValue{15, 1}, kValueMono{15, 0};

struct Label {
  int row;
  const char* text;
};

// Every text starts at column 3, and a row with two labels holds both in one string. The blanks
// between them put the end of the right-hand label at column 49, just before the values at column
// 51.
constexpr Label kLabels[] = {
    {6, "LogFile:"},
    {8, "Yellprompt:                      Message Board:"},
    {10, "Splitscreen  :                        Songpath:"},
    {11, "Autoprompting:                        Songs # :"},
    {12, "Capture      :"},
    {13, "Ask Reason   :                         Fkey  1:"},
    {14, "Abbreviations:                         Fkey  2:"},
    {15, "                                       Fkey  3:"},
    {16, "Page times Sunday   :                  Fkey  4:"},
    {17, "Page times Monday   :                  Fkey  5:"},
    {18, "Page times Tuesday  :                  Fkey  6:"},
    {19, "Page times Wednesday:                  Fkey  7:"},
    {20, "Page times Thursday :                  Fkey  8:"},
    {21, "Page times Friday   :                  Fkey  9:"},
    {22, "Page times Saturday :                  Fkey 10:"},
};

std::string Cut(const std::string& text, size_t length) { return text.substr(0, length); }

}  // namespace

std::string OnOffText(bool flag) { return flag ? "ON" : "OFF"; }

void SettingsView(ScreenServices& ui, const UtilitySettings& s) {
  ui.save_screen();
  // The inner area is rows 2 to 24 and columns 2 to 79, so the prompt on row 24 takes the last
  // free row.
  ui.framed_window(1, 1, 78, 23, 1, true, ui.pick(kFrame, kFrameMono));
  Colour heading = ui.pick(kHeading, kHeadingMono);
  ui.write_at("-=- Current Settings -=-", 2, 30, heading);
  for (const Label& label : kLabels) ui.write_at(label.text, label.row, 3, ui.pick(kLabel, kLabelMono));

  Colour value = ui.pick(kValue, kValueMono);
  ui.write_at(s.log_file, 6, 12, value);
  // Twenty characters end at column 34, which leaves a blank before the Message Board label.
  ui.write_at(Cut(s.yell_prompt, 20), 8, 15, value);
  ui.write_at(std::to_string(s.message_board), 8, 51, value);
  ui.write_at(OnOffText(s.split_screen), 10, 18, value);
  ui.write_at(OnOffText(s.autoprompt), 11, 18, value);
  // At its longest, "OFF (" with 55 characters and ")" makes 61, filling columns 18 to 78 inside
  // the frame.
  ui.write_at(OnOffText(s.capture) + " (" + Cut(s.capture_file, 55) + ")", 12, 18, value);
  ui.write_at(OnOffText(s.ask_reason), 13, 18, value);
  ui.write_at(OnOffText(s.abbreviations), 14, 18, value);
  ui.write_at(Cut(s.song_path, 40), 10, 51, value);
  ui.write_at(std::to_string(s.songs.size()), 11, 51, value);
  // F-key 1 is on row 13 and F-key 10 on row 22.
  for (int n = 1; n <= UtilitySettings::kFunctionKeys; ++n)
    ui.write_at(Cut(s.fkeys[static_cast<size_t>(n - 1)], 25), n + 12, 51, value);
  // Sunday, day 1, is on row 16 and Saturday on row 22; unset times leave only the dash.
  for (int d = 1; d <= 7; ++d) {
    const PageTimes& t = s.page_times[static_cast<size_t>(d - 1)];
    ui.write_at(t.start + " - " + t.end, d + 15, 25, value);
  }

  ui.write_at("Press enter to continue...", 24, 30, heading);
  // Any other key, Escape too, is read and dropped.
  while (!IsChar(ui.wait_key(), keys::kEnter)) {
  }
  ui.restore_screen();
}

}  // namespace yakka::cfg
