/*
 * Draws the main screen and runs one configuration session. RunUtility fills the settings in the
 * context, then loops: PullDownMenu yields a menu and an item, Dispatch passes them to the dialog
 * that edits those settings, and Next tells the loop whether to go on. SaveControlFile is called
 * only after the loop has ended with kSave. The item numbers in Dispatch must match the positions
 * in kMainMenuText, separators included.
 */
#include "utility/main_menu.h"

#include "common/version.h"

#include "utility/boxes.h"
#include "utility/box_chars.h"
#include "utility/colour_picker.h"
#include "utility/control_file_reader.h"
#include "utility/control_file_writer.h"
#include "utility/first_control_file.h"
#include "utility/menus.h"
#include "utility/page_times.h"
#include "utility/ra_config.h"
#include "utility/settings_dialogs.h"
#include "utility/settings_view.h"
#include "utility/song_manager.h"

namespace yakka::cfg {
namespace {

constexpr Colour kBars{0, 1}, kBarsMono{0, 7};
constexpr Colour kDesk{1, 0}, kDeskMono{7, 0};

enum class Next { kStay, kSave, kLeave };

// Items follow the order of the Colors menu. The pointer leads into s, so a write through it
// changes the setting itself; null means the menu has no such item.
std::string* ColourSetting(UtilitySettings& s, int item) {
  switch (item) {
    case 1: return &s.bar;
    case 2: return &s.sysop_text;
    case 3: return &s.user_text;
    case 4: return &s.system_text;
    default: return nullptr;
  }
}

// Runs the action of one menu item; false for an item no menu has.
bool Dispatch(UtilityContext& c, int menu_number, int item, Next& next) {
  ScreenServices& ui = c.ui;
  UtilitySettings& s = c.settings;
  switch (menu_number) {
    case menu::kFKeys:
      if (item < 1 || item > UtilitySettings::kFunctionKeys) return false;
      EditFunctionKey(ui, s, item);
      return true;
    case menu::kSongs:
      // Items 4 and 6 are the separators, which is why the numbers skip.
      switch (item) {
        case 1: EditSongPath(ui, s); return true;
        case 2: AddSongs(ui, s); return true;
        case 3: DeleteSongs(ui, s); return true;
        case 5: SearchSongs(ui, c.files, s); return true;
        case 7: ListAndPlaySongs(ui, c.files, s); return true;
        default: return false;
      }
    case menu::kOptions:
      if (item == 10) {
        SettingsView(ui, s);
        return true;
      }
      if (item == 12) {
        RunRaConfig(ui, c.files, c.system_directory);
        DrawMainScreen(ui);
        return true;
      }
      return EditOption(ui, s, item);
    case menu::kColors: {
      std::string* setting = ColourSetting(s, item);
      if (!setting) return false;
      std::string picked = ColourPicker(ui, *setting);
      // An empty answer keeps the colour as it was.
      if (!picked.empty()) *setting = picked;
      return true;
    }
    case menu::kPageTimes:
      if (item < 1 || item > 7) return false;
      EditPageTimes(ui, s, item);
      return true;
    case menu::kQuit:
      // Only records the choice; saving is left to RunUtility.
      if (item == 1) next = Next::kSave;
      else if (item == 2) next = Next::kLeave;
      else return false;
      return true;
    default:
      return false;
  }
}

}  // namespace

void DrawMainScreen(ScreenServices& ui) {
  CellBuffer& screen = ui.screen();
  Colour bars = ui.pick(kBars, kBarsMono);
  Colour desk = ui.pick(kDesk, kDeskMono);
  screen.fill(1, 1, 1, kScreenCols, ' ', MakeAttr(bars.fg, bars.bg));
  screen.fill(2, 1, 24, kScreenCols, static_cast<uint8_t>(box::kShade), MakeAttr(desk.fg, desk.bg));
  screen.fill(25, 1, 25, kScreenCols, ' ', MakeAttr(bars.fg, bars.bg));
  MessageWindow(ui,
                std::string(" YAKKA Configuration Utility ") + kVersionText + " | | -=- To use with YAKKA " +
                    kVersionText + " -=- ",
                MessageStyle::kTitle);
}

void RunUtility(UtilityContext& c) {
  ScreenServices& ui = c.ui;
  // The screen as the shell left it comes back at the end, cursor and all.
  ui.save_screen();
  ui.screen().set_cursor_shape(CursorShape::kHidden);
  DrawMainScreen(ui);
  // Used for loading and saving alike, so a first run saves under the same name it looked for.
  std::string control_file = ControlFileName(c.system_directory);
  if (c.files.exists(control_file))
    LoadControlFile(c.files, control_file, c.settings);
  else
    c.settings = FirstControlFileSettings(c.system_directory);

  int menu_number = menu::kFKeys;
  int item = 0;
  Next next = Next::kStay;
  while (next == Next::kStay) {
    int result = PullDownMenu(ui, kMainMenuText, menu_number, item);
    // The low byte is the menu, the rest the item: 514 is 2 * 256 + 2, so menu 2 and item 2, Add
    // song(s). Both go into the next PullDownMenu call as its starting point.
    menu_number = result & 255;
    item = (result - menu_number) / 256;
    // Menu 0 comes from Escape on the bar. Any answer but 1 leaves without saving.
    if (menu_number == 0) {
      int answer = ChoiceBox(ui, 30, 8, " Save changes? ", 1, " Yes | No ", true);
      next = answer == 1 ? Next::kSave : Next::kLeave;
      break;
    }
    if (!Dispatch(c, menu_number, item, next)) ui.error_beep();
  }
  if (next == Next::kSave)
    SaveControlFile(c.files, control_file, c.settings, ui.terminal().clock().now());
  ui.restore_screen();
}

}  // namespace yakka::cfg
