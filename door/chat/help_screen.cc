/*
 * Paints a key reference over a framed window: a fixed table of keys and macros on top, the
 * current function-key commands in two columns below. The pieces are placed by absolute cursor
 * moves and gathered in one string, which goes to the local screen in a single write. The old
 * screen is not kept here, so a caller that wants it back must save it first.
 */
#include "door/chat/help_screen.h"

#include <string>

#include "door/output/ansi_sequences.h"
#include "door/paging/user_info_window.h"

namespace yakka {

namespace {

constexpr char kHorizontal = static_cast<char>(196);
// Keeps the columns apart: after "F1 - " the left text fills columns 8 to 38 and the right one
// starts at 42, ending at 77 at most.
constexpr size_t kCommandShown = 31;

// Twelve entries fill rows 4 to 15; a fourteenth would be overwritten by the heading on row 17.
constexpr const char* kKeyLines[] = {
    "ALT-A - Abbreviations On/Off                  /D - Current Date",
    "ALT-C - Capture On/Off                        /I - User Info",
    "ALT-E - Edit User Constants                   /N - Full UserName",
    "ALT-G - ANSI Graphics On/Off                  /S - Full SysopName",
    "ALT-H - Disconnect (Hangup)                   /T - Current Time",
    "ALT-I - Information About User                /V - YAKKA Version ",
    "ALT-J - Jump To DOS                           /FN - First Name User",
    "ALT-L - Lockout User                          /FS - First Name Sysop",
    "ALT-P - AutoPrompting On/Off",
    "ALT-S - Toggle SplitScreen/FullScreen Mode",
    "ALT-V - View File",
    "ALT-W - Wipe Screen (ClearScreen)",
};

}  // namespace

void DrawHelpScreen(Terminal& terminal) {
  const DoorSettings& settings = terminal.state().settings;
  DrawFramedWindowOnRect(terminal, 9, 0, 1, 1, 79, 24);

  std::string text = CursorSequence(3, 2) + terminal.colour(14, 0) +
                     "SYSOP-KEYS                                    MACRO'S";
  text += CursorSequence(3, 3) + terminal.colour(12, 0) + std::string(42, kHorizontal) + "    " +
          std::string(29, kHorizontal);
  text += terminal.colour(11, 0);
  int row = 4;
  for (const char* line : kKeyLines) text += CursorSequence(3, row++) + line;

  text += CursorSequence(3, 17) + terminal.colour(14, 0) + "FUNCTION-KEYS";
  text += CursorSequence(3, 18) + terminal.colour(12, 0) + std::string(75, kHorizontal);
  text += terminal.colour(11, 0);
  // Each pass fills one row with keys i and i + 5: i = 1 puts F1 and F6 (index 5) on row 19, i = 5
  // puts F5 and F0 (index 9) on row 23.
  for (int i = 1; i <= 5; ++i) {
    const std::string& left = settings.fkey_commands[static_cast<size_t>(i - 1)];
    const std::string& right = settings.fkey_commands[static_cast<size_t>(i + 4)];
    // F-key 10 is labelled F0: only the last digit is shown.
    text += CursorSequence(3, 18 + i) + "F" + std::to_string(i) + " - " + left.substr(0, kCommandShown);
    text += CursorSequence(42, 18 + i) + "F" + std::to_string((i + 5) % 10) + " - " +
            right.substr(0, kCommandShown);
  }
  terminal.local_write(text);
  terminal.present();
}

}  // namespace yakka
