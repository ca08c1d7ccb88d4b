/*
 * Runs the boxes against a fake terminal and checks what they return, draw and beep. Keys are
 * queued before the call, because a box keeps control until a key ends it. The terminal keeps a
 * picture of the screen for each wait, so shot 0 is the box before the first key, shot 1 the box
 * after one key, and shot -1 the last picture. What the screen holds after the call is read from
 * the terminal itself, which shows whether it was restored. Columns and rows count from 1.
 */
#include <gtest/gtest.h>

#include "utility/boxes.h"
#include "utility/fake_utility_terminal.h"

namespace yakka::cfg {
namespace {

using test::Ch;
using test::Ext;
using test::kEnterKey;
using test::kEscKey;
using test::Repeat;
using test::TrimTrailing;

// A box whose left border is in column x is expected behind Spaces(x - 1), so x = 9 gives
// Spaces(8).
std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Escape comes back as the text "ESC", not as an empty value. The 16-column title is centred in
// the 62 columns between the outer borders, which leaves (62 - 16) / 2 = 23 blanks on each side.
TEST(InputBoxTest, SongPathLayout) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({kEscKey});
  EXPECT_EQ(InputBox(ui, 9, 9, " Give Song-Path ", "c:\\songs", 60, 60, true), "ESC");
  EXPECT_GT(t.animation_steps, 5) << "the box explodes";
  const std::string expect[] = {
      Spaces(8) + "╒" + Repeat("═", 62) + "╕",
      Spaces(8) + "│" + Spaces(23) + " Give Song-Path " + Spaces(23) + "│",
      Spaces(8) + "│┌" + Repeat("─", 60) + "┐│",
      Spaces(8) + "││c:\\songs" + Spaces(52) + "││",
      Spaces(8) + "│└" + Repeat("─", 60) + "┘│",
      Spaces(8) + "╘" + Repeat("═", 62) + "╛",
  };
  for (int r = 0; r < 6; ++r) EXPECT_EQ(TrimTrailing(t.shot_row(0, 9 + r)), expect[r]) << r;
  EXPECT_EQ(t.shot_attr(0, 12, 11), MakeAttr(15, 5));
  // The cursor waits just behind the text, as an underline.
  EXPECT_EQ(t.shot(0).cursor_row(), 12);
  // The outer border is column 9 and the field's border column 10, so the eight characters fill
  // columns 11 to 18 and the cursor stands in 19.
  EXPECT_EQ(t.shot(0).cursor_col(), 19);
  EXPECT_EQ(t.shot(0).cursor_shape(), CursorShape::kNormal);
  // The shots still show the box; only the live screen can prove that it was taken away again.
  EXPECT_EQ(t.screen().row_text(12), Spaces(80)) << "screen restored";
}

TEST(InputBoxTest, TitleWiderThanTheFieldCentresTheField) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({kEnterKey});
  EXPECT_EQ(InputBox(ui, 9, 9, " Give Page-Start-Time For Monday (HH:MM) ", "", 6, 6, true), "");
  // Title 41 wide; the field moves right by (41 - 6) / 2 = 17.5, even: 18.
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 10)), Spaces(8) + "│ Give Page-Start-Time For Monday (HH:MM) │");
  // The left border is 9 + 18 = 27, the six field columns are 28 to 33 and the right border is 34.
  // With an empty value the cursor waits in column 28.
  EXPECT_EQ(t.shot(0).at(11, 27).ch, 0xDA) << "field frame from column 27";
  EXPECT_EQ(t.shot(0).at(12, 27).ch, 0xB3);
  EXPECT_EQ(t.shot(0).at(12, 34).ch, 0xB3);
  EXPECT_EQ(t.shot(0).cursor_col(), 28);
}

// The typed digits are appended to the initial "1", because the cursor starts behind the value.
// The field shows four columns but accepts twenty characters.
TEST(InputBoxTest, NarrowFieldScrollsSideways) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type_text("123456");
  t.type({kEnterKey});
  EXPECT_EQ(InputBox(ui, 30, 9, " Give message-board (1 - 200) ", "1", 4, 20, true), "1123456");
  // Seven characters in four columns: the view has moved on to the end.
  EXPECT_NE(t.shot_row(-1, 12).find("│456 │"), std::string::npos) << t.shot_row(-1, 12);
  // After one key the value is "11", which still fits, so the view has not moved yet.
  EXPECT_NE(t.shot_row(1, 12).find("│11  │"), std::string::npos) << t.shot_row(1, 12);
}

// Editing starts in insert mode with the cursor at the end. Tab stops are four apart: from the
// start of "abc", Tab goes to column 5 and the gap is filled with a blank, giving "abc x". On an
// empty value the same blanks are leading ones and are trimmed, leaving "x". In a full value the
// cursor stands on the last character, so a typed x pushes that one out: "abcde" becomes "abcdx".
TEST(InputBoxTest, EditingKeys) {
  struct Case {
    const char* name;
    const char* value;
    int max_length;
    // Only the editing keys; the loop adds the Enter that ends each case.
    std::vector<Key> keys;
    const char* result;
  } cases[] = {
      {"typing appends", "ab", 10, {Ch('c')}, "abc"},
      {"backspace", "abc", 10, {Ch(8)}, "ab"},
      {"backspace at the start", "abc", 10, {Ext(scan::kHome), Ch(8)}, "abc"},
      {"home and insert", "bc", 10, {Ext(scan::kHome), Ch('a')}, "abc"},
      {"overwrite", "abc", 10, {Ext(scan::kHome), Ext(scan::kInsert), Ch('x')}, "xbc"},
      {"delete", "abc", 10, {Ext(scan::kHome), Ext(scan::kDelete)}, "bc"},
      {"left", "abc", 10, {Ext(scan::kLeft), Ch('x')}, "abxc"},
      {"ctrl-end", "abcdef", 10, {Ext(scan::kHome), Ext(scan::kRight), Ext(scan::kCtrlEnd)}, "a"},
      {"ctrl-home", "abcdef", 10, {Ext(scan::kLeft), Ext(scan::kLeft), Ext(scan::kCtrlHome)}, "ef"},
      {"tab to column 5", "", 10, {Ch(9), Ch('x')}, "x"},
      {"tab then text", "abc", 10, {Ext(scan::kHome), Ch(9), Ch('x')}, "abc x"},
      {"shift-tab", "abcdefgh", 10, {Ext(scan::kShiftTab), Ch('x')}, "abcdxefgh"},
      {"control codes 6 and 11", "", 10, {Ch(6), Ch(11)}, "\x06\x0b"},
      {"full value drops its last character", "abcde", 5, {Ch('x')}, "abcdx"},
      {"insert in a full value", "abcde", 5, {Ext(scan::kLeft), Ch('x')}, "abcxd"},
      {"end after home", "abc", 10, {Ext(scan::kHome), Ext(scan::kEnd), Ch('d')}, "abcd"},
      {"blanks trimmed", "  a  ", 10, {Ch(' ')}, "a"},
      {"too long cut", "abcdefgh", 4, {}, "abcd"},
  };
  // Each case gets a new terminal, so no keys or shots carry over from the one before.
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    for (Key k : c.keys) t.type({k});
    t.type({kEnterKey});
    // The field is 10 wide and no case allows more than 10 characters, so sideways scrolling plays
    // no part here.
    EXPECT_EQ(InputBox(ui, 9, 9, " T ", c.value, 10, c.max_length, false), c.result) << c.name;
  }
}

// Shot 0 precedes Insert and shot 1 follows it. The block cursor marks overwriting, the underline
// inserting.
TEST(InputBoxTest, InsertKeySwitchesToABlockCursor) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({Ext(scan::kInsert), Ext(scan::kF1), kEscKey});
  InputBox(ui, 9, 9, " T ", "", 10, 10, false);
  EXPECT_EQ(t.shot(0).cursor_shape(), CursorShape::kNormal);
  EXPECT_EQ(t.shot(1).cursor_shape(), CursorShape::kBlock);
  EXPECT_EQ(test::ErrorBeeps(t.speaker_), 1) << "F1 means nothing here";
}

TEST(InputBoxTest, CursorNeverLeavesAFullValue) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  // Right past the end of a full value, then typing, stays inside it.
  t.type({Ext(scan::kRight), Ext(scan::kRight), Ch('Z'), kEnterKey});
  EXPECT_EQ(InputBox(ui, 9, 9, " T ", "abcdef", 4, 6, false), "abcdeZ");
  // The four field columns are 11 to 14, so 10 + 4 is the last one the cursor may reach.
  for (const CellBuffer& shot : t.shots) EXPECT_LE(shot.cursor_col(), 10 + 4);
}

// The message is 15 wide and its frame makes that 17. The buttons take 7 + 6 = 13 columns, so they
// start at 30 + (17 - 13) / 2 + 1 = 33, and No follows at 40.
TEST(ChoiceBoxTest, YesNoLayoutAndKeys) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({Ch('n'), kEnterKey});
  EXPECT_EQ(ChoiceBox(ui, 30, 8, " Save changes? ", 1, " Yes | No ", true), 2);
  const std::string expect[] = {
      Spaces(29) + "╒" + Repeat("═", 17) + "╕",
      Spaces(29) + "│┌" + Repeat("─", 15) + "┐│",
      Spaces(29) + "││ Save changes? ││",
      Spaces(29) + "│└" + Repeat("─", 15) + "┘│",
      Spaces(29) + "│  ┌─────┐┌────┐  │",
      Spaces(29) + "│  │ Yes ││ No │  │",
      Spaces(29) + "│  └─────┘└────┘  │",
      Spaces(29) + "╘" + Repeat("═", 17) + "╛",
  };
  for (int r = 0; r < 8; ++r) EXPECT_EQ(TrimTrailing(t.shot_row(0, 8 + r)), expect[r]) << r;
  EXPECT_EQ(t.shot_attr(0, 13, 33), MakeAttr(31, 7)) << "Yes highlighted first";
  EXPECT_EQ(t.shot_attr(0, 13, 40), MakeAttr(15, 7));
  EXPECT_EQ(t.shot_attr(1, 13, 33), MakeAttr(15, 7)) << "N moved the highlight";
  EXPECT_EQ(t.shot_attr(1, 12, 40), MakeAttr(31, 7));
  // Column 45 is the bottom right corner of No: the highlight covers the button's frame as well as
  // its label.
  EXPECT_EQ(t.shot_attr(1, 14, 45), MakeAttr(31, 7));
}

// Moves wrap at both ends, a first button out of range (9) falls back to 1, and a letter only
// moves the highlight, so Enter must follow it.
TEST(ChoiceBoxTest, Keys) {
  struct Case {
    const char* buttons;
    int first;
    std::vector<Key> keys;
    int result;
  } cases[] = {
      {" Yes | No ", 1, {kEscKey}, 0},
      {" Yes | No ", 2, {Ch(' ')}, 2},
      {" Yes | No ", 9, {kEnterKey}, 1},
      {" Yes | No ", 1, {Ext(scan::kRight), Ext(scan::kRight), kEnterKey}, 1},
      {" Yes | No ", 1, {Ch(8), kEnterKey}, 2},
      {" Yes | No ", 1, {Ch(9), kEnterKey}, 2},
      {" Yes | No ", 2, {Ext(scan::kShiftTab), kEnterKey}, 1},
      {" Yes | No ", 1, {Ext(scan::kEnd), kEnterKey}, 2},
      {" Yes | No ", 2, {Ext(scan::kHome), kEnterKey}, 1},
      {" Press Enter ", 1, {Ch('p'), kEnterKey}, 1},
      {" Press Enter ", 1, {kEscKey}, 0},
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    for (Key k : c.keys) t.type({k});
    EXPECT_EQ(ChoiceBox(ui, 25, 9, " Q ", c.first, c.buttons, false), c.result) << c.buttons;
    EXPECT_EQ(test::ErrorBeeps(t.speaker_), 0);
  }
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  // Neither x nor F1 fits a button: each beeps once and leaves the highlight on Yes.
  t.type({Ch('x'), Ext(scan::kF1), kEnterKey});
  EXPECT_EQ(ChoiceBox(ui, 25, 9, " Q ", 1, " Yes | No ", false), 1);
  EXPECT_EQ(test::ErrorBeeps(t.speaker_), 2);
}

// Entries(2) gives " SONG1 | SONG2 "; the blanks belong to the entries and count in the width.
std::string Entries(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? "|" : "") + std::string(" SONG") + std::to_string(i) + " ";
  return text;
}

TEST(ListBoxTest, ArrowsShowHiddenEntries) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({Ext(scan::kPgDn), Ext(scan::kCtrlEnd), Ext(scan::kPgUp), kEnterKey});
  // Ctrl-End highlights entry 20, then PgUp goes back half the height, 12 / 2 = 6, to 14.
  EXPECT_EQ(ListBox(ui, 25, 7, 12, Entries(20), 1, true), 14);
  // Width 8 (" SONG20 "): right border at column 34.
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 7)), Spaces(24) + "┌────────┐");
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 8)), Spaces(24) + "│ SONG1  │");
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 19)), Spaces(24) + "│ SONG12 ↓");
  EXPECT_EQ(t.shot_attr(0, 8, 26), MakeAttr(15, 4));
  EXPECT_EQ(t.shot_attr(0, 9, 26), MakeAttr(15, 3));
  // PgDn moves the view by 6: entries 7 to 18, both arrows.
  EXPECT_EQ(TrimTrailing(t.shot_row(1, 8)), Spaces(24) + "│ SONG7  ↑");
  EXPECT_EQ(TrimTrailing(t.shot_row(1, 19)), Spaces(24) + "│ SONG18 ↓");
  // Ctrl-End: the last entry, the down arrow gone.
  EXPECT_EQ(TrimTrailing(t.shot_row(2, 19)), Spaces(24) + "│ SONG20 │");
  EXPECT_EQ(t.shot_attr(2, 19, 26), MakeAttr(15, 4));
}

TEST(ListBoxTest, FewEntriesShrinkTheBox) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  t.type({Ext(scan::kDown), Ext(scan::kDown), Ext(scan::kDown), kEnterKey});
  // Three entries take rows 8 to 10 although 12 are allowed, so the bottom border is in row 11.
  // The third Down stays on entry 3; wrapping would return 1.
  EXPECT_EQ(ListBox(ui, 25, 7, 12, " A | BB | C ", 1, true), 3);
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 11)), Spaces(24) + "└────┘");
  EXPECT_EQ(TrimTrailing(t.shot_row(0, 10)), Spaces(24) + "│ C  │") << "half of 1 is 0, even";
}

// The search starts behind the highlighted entry and ignores case, so a second b finds "b2".
TEST(ListBoxTest, LetterMovesToTheNextEntryWithIt) {
  struct Case {
    std::vector<Key> keys;
    int result;
  } cases[] = {
      {{Ch('b')}, 2},
      {{Ch('b'), Ch('b')}, 4},
      {{Ch('b'), Ch('b'), Ch('b')}, 2},  // wraps
      {{Ch('a')}, 1},                    // only the highlighted one has it
      {{Ch('z')}, 1},
      {{Ext(scan::kUp)}, 1},             // no wrap at the top
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    for (Key k : c.keys) t.type({k});
    t.type({kEnterKey});
    // With a height of 2 the box cannot show all four entries, so the search must reach hidden
    // ones too.
    EXPECT_EQ(ListBox(ui, 25, 7, 2, " A1 | B1 | C1 | b2 ", 1, false), c.result);
  }
}

TEST(MessageWindowTest, CentredLines) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  // The bar at the end adds an empty third line, which puts the bottom border in row 14 instead of
  // 13.
  MessageWindow(ui, std::string(20, 'x') + "|ab|", MessageStyle::kNotice);
  EXPECT_EQ(TrimTrailing(Cp437ToUtf8(t.row(10))), Spaces(29) + "╒" + Repeat("═", 20) + "╕");
  EXPECT_EQ(TrimTrailing(Cp437ToUtf8(t.row(11))), Spaces(29) + "│" + std::string(20, 'x') + "│");
  // substr counts bytes: each border is three bytes in UTF-8, so 3 + 20 + 3 = 26.
  EXPECT_EQ(Cp437ToUtf8(t.row(12)).substr(29, 26), "│" + Spaces(9) + "ab" + Spaces(9) + "│");
  EXPECT_EQ(t.attr(11, 31), MakeAttr(15, 6));
  EXPECT_EQ(TrimTrailing(Cp437ToUtf8(t.row(14))), Spaces(29) + "╘" + Repeat("═", 20) + "╛");
  t.mono = true;
  MessageWindow(ui, "a", MessageStyle::kTitle);
  EXPECT_EQ(t.attr(12, 41), MakeAttr(7, 0));
}

}  // namespace
}  // namespace yakka::cfg
