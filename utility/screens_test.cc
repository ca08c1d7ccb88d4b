/*
 * Drives the picker, the page-time boxes, the settings view and the whole menu program on a
 * scripted terminal. A test queues its keys first, runs the screen to its end, then checks the
 * settings, the saved file and the screen shots. Since the keys are queued ahead, their order has
 * to match the order in which the dialogs ask. Checks that no keys are left show that the program
 * asked as often as expected.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"
#include "utility/colour_picker.h"
#include "utility/main_menu.h"
#include "utility/page_times.h"
#include "utility/ra_config.h"
#include "utility/settings_view.h"
#include "utility/fake_utility_terminal.h"

namespace yakka::cfg {
namespace {

using test::Ch;
using test::Ext;
using test::kEnterKey;
using test::kEscKey;

// Foreground f and background b sit at row 6 + f, column 11 + b, so "15,1" is at 21, 12. A missing
// half of the text counts as 0: "14" is on the first column and ",4" on the first row.
TEST(ColourPickerTest, StartsOnTheCurrentColour) {
  struct Case {
    const char* current;
    int row, col;
  } cases[] = {{"15,1", 21, 12}, {"14", 20, 11}, {"", 6, 11}, {",4", 6, 15}, {"7,7", 13, 18}};
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    t.type({kEscKey});
    EXPECT_EQ(ColourPicker(ui, c.current), "");
    // The mask keeps the blink bit and the four foreground bits; all set means blinking bright
    // white on whichever background the cell has.
    EXPECT_EQ(t.shot_attr(0, c.row, c.col) & 0x8F, 0x8F) << c.current;
    EXPECT_EQ(t.shot(0).at(c.row, c.col).ch, 0xFE);
  }
}

// Up and Down step the foreground and wrap within 0 to 15, Left and Right the background within 0
// to 7. K is the scan code of Left, so three of them take "12,3" to "12,0".
TEST(ColourPickerTest, MovesWrapAndEnterChooses) {
  struct Case {
    const char* current;
    std::vector<Key> keys;
    const char* result;
  } cases[] = {
      {"0,0", {Ext(scan::kUp)}, "15,0"},
      {"0,7", {Ext(scan::kRight)}, "0,0"},
      {"0,0", {Ext(scan::kLeft)}, "0,7"},
      {"15,0", {Ext(scan::kDown)}, "0,0"},
      {"11,0", {Ch('P'), Ch('x'), Ch('P')}, "13,0"},  // P is Down's code; x is dropped
      {"12,3", {Ch('K'), Ch('K'), Ch('K')}, "12,0"},
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    for (Key k : c.keys) t.type({k});
    t.type({kEnterKey});
    EXPECT_EQ(ColourPicker(ui, c.current), c.result) << c.current;
    // Even the dropped x makes no beep.
    EXPECT_EQ(test::ErrorBeeps(t.speaker_), 0);
  }
}

// Two more keys are already waiting behind the first Down, and the picker returns an empty choice
// although neither Escape nor Enter was typed.
TEST(ColourPickerTest, KeysPilingUpEndWithoutAChoice) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({Ext(scan::kDown)});
  t.type_ahead({Ext(scan::kDown), Ext(scan::kDown)});
  EXPECT_EQ(ColourPicker(ui, "1,0"), "");
  // Frame and grid: the frame in 7 on 0, cell fg 3 bg 5 in its colour.
  EXPECT_EQ(t.shot(0).at(5, 10).ch, 0xDA);
  // Row 6 + 3 and column 11 + 5 in the picker's grid.
  EXPECT_EQ(t.shot_attr(0, 9, 16), MakeAttr(3, 5));
  EXPECT_EQ(t.screen().at(9, 16).ch, ' ') << "screen restored";
}

TEST(PageTimesTest, EscapeInEitherBox) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  // Index 1 is day 2, Monday, the day passed to EditPageTimes below.
  s.page_times[1] = {"08:00", "20:00"};
  t.type({kEscKey});
  EditPageTimes(ui, s, 2);
  EXPECT_EQ(s.page_times[1], (PageTimes{"08:00", "20:00"}));
  EXPECT_NE(t.shot_row(0, 10).find(" Give Page-Start-Time For Monday (HH:MM) "), std::string::npos);

  s.page_times[1] = {};
  t.type_text("18:00");
  // Enter accepts the start and Escape leaves the end box, so only the start changes.
  t.type({kEnterKey, kEscKey});
  EditPageTimes(ui, s, 2);
  EXPECT_EQ(s.page_times[1], (PageTimes{"18:00", ""}));
  EXPECT_NE(t.shot_row(-1, 10).find(" Give Page-End-Time For Monday (HH:MM) "), std::string::npos);

  t.type({kEnterKey});
  // Six characters fill the box, and the text is stored without a check that it is a time.
  t.type_text("23:00x");
  t.type({kEnterKey});
  EditPageTimes(ui, s, 7);
  EXPECT_EQ(s.page_times[6], (PageTimes{"", "23:00x"}));
  EXPECT_EQ(WeekdayName(3), "Tuesday");
  EXPECT_EQ(WeekdayName(4), "Wednesday");
}

TEST(SettingsViewTest, ValuesAtTheirPlaces) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  // Twenty-four characters, of which the view shows 20; the check on row 8 expects a blank right
  // after them.
  s.yell_prompt = "123456789012345678901234";
  s.capture = true;
  s.fkeys[0] = "DIR /W";
  s.fkeys[9] = std::string(30, 'f');
  s.song_path = "C:\\SONGS\\";
  s.songs = {"A", "B"};
  s.page_times[2] = {"18:00", "23:00"};
  s.message_board = 42;
  // The x and Escape are ignored, so the view waits three times.
  t.type({Ch('x'), kEscKey, kEnterKey});
  SettingsView(ui, s);
  EXPECT_EQ(t.shots.size(), 3u) << "only Enter leaves";
  // Turns a one-based screen column into a string offset.
  auto at = [&](int row, int col, size_t len) { return t.shot(0).row_text(row).substr(static_cast<size_t>(col - 1), len); };
  EXPECT_EQ(at(2, 30, 24), "-=- Current Settings -=-");
  EXPECT_EQ(at(6, 3, 19), "LogFile: YAKKA.LOG ");
  EXPECT_EQ(at(8, 15, 21), "12345678901234567890 ");
  EXPECT_EQ(at(8, 51, 3), "42 ");
  EXPECT_EQ(at(10, 3, 20), "Splitscreen  : OFF  ");
  EXPECT_EQ(at(12, 18, 16), "ON (YAKKA.CAP)  ");
  EXPECT_EQ(at(10, 51, 10), "C:\\SONGS\\ ");
  EXPECT_EQ(at(11, 51, 2), "2 ");
  EXPECT_EQ(at(13, 42, 16), "Fkey  1: DIR /W ");
  EXPECT_EQ(at(22, 51, 26), std::string(25, 'f') + " ");
  EXPECT_EQ(at(18, 3, 35), "Page times Tuesday  : 18:00 - 23:00");
  // Monday has no times set, so only the separator appears.
  EXPECT_EQ(at(17, 25, 4), " -  ");
  EXPECT_EQ(at(24, 30, 26), "Press enter to continue...");
  EXPECT_EQ(t.shot_attr(0, 6, 12), MakeAttr(15, 1));
  EXPECT_EQ(t.shot_attr(0, 6, 3), MakeAttr(14, 1));
  EXPECT_EQ(OnOffText(true), "ON");
}

TEST(RaConfigTest, CommandFromTheSystemDirectoryIsQuoted) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  // The quote inside the path closes the quoting, is added escaped and opens it again; $(here)
  // stays plain text for the shell.
  EXPECT_EQ(RaConfigCommand(files, dir.path() + "/it's $(here)/"),
            "'" + dir.path() + "/it'\\''s $(here)/RACONFIG'");
  // Holds while the current directory has no RACONFIG of its own.
  EXPECT_EQ(RaConfigCommand(files, ""), "RACONFIG") << "from the search path";
}

// The whole program on a scripted terminal.
TEST(MainMenuTest, EditThenSaveFromTheQuitMenu) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilityContext context{ui, files, dir.path() + "/", UtilitySettings{}};
  // The file exists before the run, so its board and F-key 2 must survive the edit of F-key 3.
  dir.write("YAKKA.CTL", "MSGBOARD 9\r\nFKEY 2 OLD\r\n");
  // F-Keys, F-Key 3, type a command; the same drop-down opens again at
  // F-Key 3: Escape closes it, then Quit, Save and exit.
  t.type({kEnterKey, Ch('3')});
  t.type_text("LIST");
  t.type({kEnterKey, kEscKey, Ch('q'), kEnterKey, Ch('s')});
  RunUtility(context);
  std::string saved = dir.read("YAKKA.CTL");
  EXPECT_NE(saved.find("FKEY 2 OLD\r\nFKEY 3 LIST\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MSGBOARD 9\r\n"), std::string::npos);
  // A new system's defaults are for a missing file only.
  EXPECT_EQ(saved.find("REASON"), std::string::npos) << saved;
  EXPECT_EQ(t.keys_left(), 0u);
  // Each saved screen was restored, on the path through the action and the exit as well.
  EXPECT_EQ(ui.stack_depth(), 0);
  EXPECT_EQ(t.screen().row_text(12), std::string(80, ' ')) << "the first screen is back";
  // After the action the drop-down was open again at F-Key 3.
  bool reopened = false;
  // The repaint may be in any shot, so all are searched for F-Key 3 on row 6 in the highlight
  // colour.
  for (size_t i = 0; i < t.shots.size(); ++i)
    if (t.shots[i].at(6, 4).attr == MakeAttr(15, 4) &&
        t.shots[i].row_text(6).find("F-Key 3") != std::string::npos)
      reopened = true;
  EXPECT_TRUE(reopened);
}

TEST(MainMenuTest, EscapeThenNoOrEscapeLeavesTheFileAlone) {
  for (Key answer : {Ch('n'), kEscKey}) {
    yakka::test::TempDir dir;
    Files files{PathResolver(Environment{})};
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    UtilityContext context{ui, files, dir.path() + "/", UtilitySettings{}};
    t.type({kEnterKey, Ch('1')});
    t.type_text("X");
    // After the command is entered, one Escape closes the reopened drop-down, the next leaves the
    // bar, and the answer goes to the question that follows.
    t.type({kEnterKey, kEscKey, kEscKey, answer});
    // The letter n only selects No and needs Enter; Escape answers by itself, and an Enter after
    // it would be left over.
    if (answer == Ch('n')) t.type({kEnterKey});
    RunUtility(context);
    EXPECT_FALSE(std::filesystem::exists(dir.file("YAKKA.CTL")));
    EXPECT_EQ(t.keys_left(), 0u);
  }
}

TEST(MainMenuTest, RunRaConfigRedrawsAndReopensOptions) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilityContext context{ui, files, dir.path() + "/", UtilitySettings{}};
  // The first four keys pick the last Options item and use shots 0 to 3, so shot 4 is the first
  // screen after the command. The rest closes the reopened menu and leaves through the second Quit
  // item.
  t.type({Ch('o'), kEnterKey, Ext(scan::kEnd), kEnterKey, kEscKey, Ch('q'), kEnterKey,
          Ext(scan::kDown), kEnterKey});
  RunUtility(context);
  // An assertion, because the next line reads the first command.
  ASSERT_EQ(t.commands.size(), 1u);
  EXPECT_EQ(t.commands[0], "'" + dir.path() + "/RACONFIG'");
  // Back from RACONFIG: the title window again, Options open at its end.
  const CellBuffer& back = t.shot(4);
  EXPECT_NE(back.row_text(13).find("YAKKA V3.10 -=-"), std::string::npos);
  EXPECT_NE(back.row_text(15).find("Run RA-Config"), std::string::npos);
  EXPECT_EQ(back.at(15, 23).attr, MakeAttr(15, 4));
}

}  // namespace
}  // namespace yakka::cfg
