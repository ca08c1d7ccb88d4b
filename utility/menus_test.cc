/*
 * Checks the menu text parser and the drop-down and pull-down menus, mostly with the real
 * kMainMenuText. The menu tests share one pattern: script keys on a FakeUtilityTerminal, run the
 * menu to its end, then check the returned code, the numbers passed by reference, the captured
 * screens or the error beeps. Shots count from 0, one for each key waited for, and -1 takes the
 * last.
 */
#include <gtest/gtest.h>

#include "utility/main_menu.h"
#include "utility/menu_tree.h"
#include "utility/menus.h"
#include "utility/fake_utility_terminal.h"

namespace yakka::cfg {
namespace {

using test::Ch;
using test::Ext;
using test::kEnterKey;
using test::kEscKey;
using test::Repeat;
using test::TrimTrailing;

// Menu numbers count from 1, as in namespace menu, so the index is one less.
std::string ItemsOf(int menu_number) {
  return ParseMenuTree(kMainMenuText)[static_cast<size_t>(menu_number - 1)].items;
}

// Each column is the previous one plus that title's length plus 2: 13 + 7 + 2 = 22 for Options.
// The hotkeys sit at position 1 because each title begins with a blank.
TEST(MenuTreeTest, TitlesSitOnTheBarWithTheirHotkeys) {
  auto titles = ParseMenuTree(kMainMenuText);
  ASSERT_EQ(titles.size(), 6u);
  struct Expect {
    const char* text;
    int column;
    char hotkey;
  } expect[] = {{" F-Keys ", 3, 'F'}, {" Songs ", 13, 'S'},     {" Options ", 22, 'O'},
                {" Colors ", 33, 'C'}, {" PageTimes ", 43, 'P'}, {" Quit ", 56, 'Q'}};
  for (size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(titles[i].text, expect[i].text);
    EXPECT_EQ(titles[i].column, expect[i].column) << titles[i].text;
    EXPECT_EQ(titles[i].hotkey, expect[i].hotkey);
    EXPECT_EQ(titles[i].hotkey_pos, 1);
  }
}

// The character after "^" is stored as written, so "T^Hursday" shows as "THursday"; its H is
// third, counting the leading blank.
TEST(MenuTreeTest, ItemsKeepTheCapitalAfterTheCaretAndMarkSeparators) {
  auto days = ParseItemList(ItemsOf(menu::kPageTimes));
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[4].text, " THursday ");
  EXPECT_EQ(days[4].hotkey, 'H');
  EXPECT_EQ(days[4].hotkey_pos, 3);
  EXPECT_EQ(days[6].text, " SAturday ");
  EXPECT_EQ(days[6].hotkey, 'A');

  auto songs = ParseItemList(ItemsOf(menu::kSongs));
  ASSERT_EQ(songs.size(), 7u);
  EXPECT_EQ(songs[3].kind, ItemKind::kSeparator);
  EXPECT_EQ(songs[5].kind, ItemKind::kSeparator);
  EXPECT_EQ(songs[0].text, " SongPath ");
  EXPECT_EQ(ParseItemList(ItemsOf(menu::kFKeys))[9].hotkey, '0');

  // A "-" after text is text; "=" and "@" at the start are markers.
  auto odd = ParseItemList(" F-Key ^1 |=|@ off | x");
  EXPECT_EQ(odd[0].text, " F-Key 1 ");
  EXPECT_EQ(odd[1].kind, ItemKind::kDoubleSeparator);
  EXPECT_EQ(odd[2].kind, ItemKind::kInactive);
  EXPECT_EQ(odd[2].text, " off ");
  EXPECT_EQ(odd[3].hotkey, 0);
}

// Down moves from item 1 to item 2 and Escape leaves; item still reports 2, the place where the
// highlight stood.
TEST(DropDownMenuTest, LayoutOfTheSongsMenuAndNoTraceAfterwards) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  CellBuffer before = t.screen();
  int item = 0;
  t.type({Ext(scan::kDown), kEscKey});
  EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), true, item), kMenuEscape);
  EXPECT_EQ(item, 2);
  const char* expect[] = {
      "            ┬─────────────────────┬",
      "            │ SongPath            │",
      "            │ Add song(s)         │",
      "            │ Delete song(s)      │",
      "            ├─────────────────────┤",
      "            │ Search for songs    │",
      "            ├─────────────────────┤",
      "            │ List and play songs │",
      "            └─────────────────────┘",
  };
  for (int r = 0; r < 9; ++r)
    EXPECT_EQ(TrimTrailing(t.shot_row(-1, r + 3)), expect[r]) << "row " << r + 3;
  // Item 2 highlighted without its bars; item 1 back in the box colour
  // with its hotkey letter.
  EXPECT_EQ(t.shot_attr(-1, 5, 13), MakeAttr(15, 3));
  // The longest item has 21 characters, so the inside runs from column 14 to 34 and the highlight
  // fills it.
  EXPECT_EQ(t.shot_attr(-1, 5, 14), MakeAttr(15, 4));
  EXPECT_EQ(t.shot_attr(-1, 5, 34), MakeAttr(15, 4));
  EXPECT_EQ(t.shot_attr(-1, 4, 14), MakeAttr(15, 3));
  EXPECT_EQ(t.shot_attr(-1, 4, 19), MakeAttr(14, 3)) << "the P of SongPath";
  EXPECT_EQ(t.screen().save(), before.save());
  EXPECT_EQ(ui.stack_depth(), 0);
}

// A hotkey chooses at once, without Enter, and the search starts behind the current item: from 4
// the next R is 12, and from 12 it wraps round to 4.
TEST(DropDownMenuTest, OptionsHotkeyRChoosesByPosition) {
  // Reason for chat is item 4, Run RA-Config item 12; both have R.
  struct Case {
    int start;
    int chosen;
  } cases[] = {{0, 4}, {1, 4}, {3, 4}, {4, 12}, {8, 12}, {10, 12}, {12, 4}};
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    int item = c.start;
    t.type({Ch('r')});
    EXPECT_EQ(DropDownMenu(ui, 22, 3, "", ItemsOf(menu::kOptions), true, item), c.chosen)
        << "from item " << c.start;
    EXPECT_EQ(item, c.chosen);
  }
}

// Each case starts on an item, plays its keys and confirms with Enter. The Songs menu has its
// separators at 4 and 6, and none of these moves may beep.
TEST(DropDownMenuTest, MovesSkipSeparatorsAndWrap) {
  struct Case {
    int start;
    std::vector<Key> keys;
    int chosen;
  } cases[] = {
      {3, {Ext(scan::kDown)}, 5},  // over the separator downwards
      {5, {Ext(scan::kUp)}, 3},    // and upwards
      {7, {Ext(scan::kDown)}, 1},  // past the last to the first
      {1, {Ext(scan::kUp)}, 7},    // and back
      {4, {}, 5},                  // a start on a separator moves on
      {9, {}, 1},                  // beyond the list wraps to the first
      {3, {Ext(scan::kEnd)}, 7},
      {7, {Ext(scan::kHome)}, 1},
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    for (Key k : c.keys) t.type({k});
    t.type({kEnterKey});
    int item = c.start;
    EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), true, item), c.chosen)
        << "start " << c.start;
    EXPECT_EQ(test::ErrorBeeps(t.speaker_), 0);
  }
}

// The sixth argument says whether the box hangs from the bar. With true, Left and Right end the
// menu with their own codes and keep the item; with false, Left is an error just like x and F1,
// hence three beeps.
TEST(DropDownMenuTest, LeftRightLeaveOnlyWhenAttached) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  int item = 2;
  t.type({Ext(scan::kRight)});
  EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), true, item), kMenuRight);
  EXPECT_EQ(item, 2);
  t.type({Ext(scan::kLeft)});
  EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), true, item), kMenuLeft);

  t.type({Ext(scan::kLeft), Ch('x'), Ext(scan::kF1), kEscKey});
  EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), false, item), kMenuEscape);
  EXPECT_EQ(test::ErrorBeeps(t.speaker_), 3);
}

TEST(DropDownMenuTest, TypeAheadIsLost) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  // Typed while the box was drawn: dropped, so Enter picks the first item.
  t.type_ahead({Ext(scan::kDown), Ext(scan::kDown)});
  t.type({kEnterKey});
  int item = 0;
  EXPECT_EQ(DropDownMenu(ui, 13, 3, "", ItemsOf(menu::kSongs), true, item), 1);
  // The two early Downs must be gone, not still waiting; had they counted, Enter would have picked
  // item 3.
  EXPECT_EQ(t.keys_left(), 0u);
}

// Asked for column 75, the box of 7 + 2 columns is moved to columns 71 to 79.
TEST(DropDownMenuTest, TitledBoxNearTheRightEdgeMovesLeftInMonochrome) {
  test::FakeUtilityTerminal t;
  t.mono = true;
  ScreenServices ui(t);
  int item = 0;
  t.type({kEscKey});
  DropDownMenu(ui, 75, 3, "Hi", " Alpha | ^Beta ", false, item);
  // Inner width 7, the longest item: the right border lands on column 79.
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 3)), std::string(70, ' ') + "┌─ Hi ──┐");
  EXPECT_EQ(t.shot_attr(0, 4, 72), MakeAttr(0, 7)) << "highlight";
  EXPECT_EQ(t.shot_attr(0, 5, 73), MakeAttr(15, 0)) << "hotkey letter";
  EXPECT_EQ(t.shot_attr(0, 5, 72), MakeAttr(7, 0)) << "box";
}

// S moves the highlight to Songs without opening it; the first Enter opens the drop-down and the
// second picks item 1, giving 1 * 256 + 2. Starting with item 0 keeps the drop-downs closed at
// first.
TEST(PullDownMenuTest, HotkeyOnTheBarOnlyHighlights) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  int menu_number = 1, item = 0;
  t.type({Ch('s'), kEnterKey, kEnterKey});
  EXPECT_EQ(PullDownMenu(ui, kMainMenuText, menu_number, item), 1 * 256 + 2);
  ASSERT_EQ(t.shots.size(), 3u);
  EXPECT_EQ(t.shot_row(1, 1), "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(t.shot_row(1, 2),
            "│  F-Keys    Songs    Options    Colors    PageTimes    Quit                   │");
  // Before S, F-Keys is highlighted; after it, Songs, and nothing is open.
  EXPECT_EQ(t.shot_attr(0, 2, 3), MakeAttr(15, 4));
  EXPECT_EQ(t.shot_attr(1, 2, 3), MakeAttr(15, 11));
  EXPECT_EQ(t.shot_attr(1, 2, 4), MakeAttr(14, 11)) << "hotkey F back in its colour";
  EXPECT_EQ(t.shot_attr(1, 2, 13), MakeAttr(15, 4));
  // A drop-down's first item would stand in row 4, which is blank here and filled one shot later.
  EXPECT_EQ(t.shot_row(1, 4), std::string(80, ' '));
  EXPECT_NE(t.shot_row(2, 4).find("SongPath"), std::string::npos);
  EXPECT_EQ(ui.stack_depth(), 0);
}

// Starting with item 1 opens Quit's drop-down at once, so Right goes from one open menu to the
// next and wraps from 6 to 1.
TEST(PullDownMenuTest, RightFromTheLastTitleOpensTheFirstAndLeftTheLast) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  int menu_number = 6, item = 1;
  t.type({Ext(scan::kRight), kEnterKey});
  EXPECT_EQ(PullDownMenu(ui, kMainMenuText, menu_number, item), 1 * 256 + 1);
  // The bar's bottom line is whole again where the Quit drop-down hung.
  EXPECT_EQ(t.shot_row(1, 3).substr(0, 9), "└─┬");
  // Box characters take three bytes in UTF-8, so offset 55 * 3 is column 56, where Quit's title
  // begins.
  EXPECT_EQ(t.shot_row(1, 3).substr(55 * 3, 6), "──");

  menu_number = 1;
  item = 2;
  t.type({Ext(scan::kLeft), kEnterKey});
  EXPECT_EQ(PullDownMenu(ui, kMainMenuText, menu_number, item), 2 * 256 + 6);
}

// The item number is kept when the menu changes, then adjusted like any start value: one past the
// end becomes 1, and one on a separator moves on to the next item.
TEST(PullDownMenuTest, TheItemCarriesOverToTheNextDropDown) {
  struct Case {
    int menu_number, item;
    Key move;
    int result;
  } cases[] = {
      {3, 12, Ext(scan::kRight), 1 * 256 + 4},  // 12 is past Colors' four items
      {2, 5, Ext(scan::kLeft), 5 * 256 + 1},    // Songs 5 to F-Key 5
      {1, 6, Ext(scan::kRight), 7 * 256 + 2},   // F-Key 6 to Songs: off the separator
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    int menu_number = c.menu_number, item = c.item;
    t.type({c.move, kEnterKey});
    EXPECT_EQ(PullDownMenu(ui, kMainMenuText, menu_number, item), c.result);
  }
}

// The first Escape closes only the drop-down, F1 then beeps on the bar, and the second Escape
// leaves. RunUtility takes menu number 0 as its cue to ask about saving.
TEST(PullDownMenuTest, EscapeClosesTheDropDownThenLeavesTheBar) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  int menu_number = 3, item = 2;
  t.type({kEscKey, Ext(scan::kF1), kEscKey});
  EXPECT_EQ(PullDownMenu(ui, kMainMenuText, menu_number, item), 0);
  EXPECT_EQ(menu_number, 0);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(test::ErrorBeeps(t.speaker_), 1);
  EXPECT_EQ(ui.stack_depth(), 0);
}

// The highlighted title is 0 on 7, the hotkey letter of another title 15 on 0, and the rest of the
// bar and its frame 7 on 0.
TEST(PullDownMenuTest, MonochromeBar) {
  test::FakeUtilityTerminal t;
  t.mono = true;
  ScreenServices ui(t);
  int menu_number = 2, item = 0;
  t.type({kEscKey});
  PullDownMenu(ui, kMainMenuText, menu_number, item);
  EXPECT_EQ(t.shot_attr(0, 2, 13), MakeAttr(0, 7));
  EXPECT_EQ(t.shot_attr(0, 2, 4), MakeAttr(15, 0));
  EXPECT_EQ(t.shot_attr(0, 2, 3), MakeAttr(7, 0));
  EXPECT_EQ(t.shot_attr(0, 1, 1), MakeAttr(7, 0));
}

}  // namespace
}  // namespace yakka::cfg
