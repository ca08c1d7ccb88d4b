// The utility's main screen, its menu tree and the loop that dispatches
// each menu item, from start-up to leaving.
#pragma once

#include <string>

#include "common/files/files.h"
#include "utility/screen_services.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// The whole menu tree: F-Keys, Songs, Options, Colors, PageTimes, Quit.
inline constexpr char kMainMenuText[] =
    "/ ^F-Keys | F-Key ^1 | F-Key ^2 | F-Key ^3 | F-Key ^4 | F-Key ^5 | F-Key ^6 | F-Key ^7 | "
    "F-Key ^8 | F-Key ^9 | F-Key 1^0 / ^Songs | "
    "Song^Path | ^Add song(s) | ^Delete song(s) |-| ^Search for songs |-| ^List and play songs "
    "/ ^Options | ^Splitscreen | ^Message Board | ^Yellprompt | "
    "^Reason for chat | Auto^Prompting | ^Capture | ^Abbreviations | ^Log File |-| ^View Settings "
    "|-| ^Run RA-Config / ^Colors | Status ^Bars | ^Sysop text | ^User text | System ^Messages "
    "/ ^PageTimes | ^Sunday | ^Monday | ^Tuesday | ^Wednesday | T^Hursday | ^Friday | S^Aturday "
    "/ ^Quit | ^Save and exit | ^Exit without save ";

// Menu numbers of the bar.
namespace menu {
constexpr int kFKeys = 1;
constexpr int kSongs = 2;
constexpr int kOptions = 3;
constexpr int kColors = 4;
constexpr int kPageTimes = 5;
constexpr int kQuit = 6;
}  // namespace menu

// Background, shaded desktop and the title window.
void DrawMainScreen(ScreenServices& ui);

// Everything a run needs besides the screen.
struct UtilityContext {
  ScreenServices& ui;
  const Files& files;
  std::string system_directory;  // empty or ending in a separator
  UtilitySettings settings;
};

// From start-up to leaving: reads the control file, runs the menus, and
// writes the file when the sysop saves. A failing file operation throws
// FileError; the caller ends the program with its message.
void RunUtility(UtilityContext& context);

}  // namespace yakka::cfg
