/*
 * Checks what each settings dialog stores for typed text, Escape and plain Enter. Keys are queued
 * before the dialog runs, and an empty queue afterwards shows that it asked exactly as often as
 * the case expects. Several tests reuse one settings object, so a later step starts from the value
 * an earlier one left.
 */
#include <gtest/gtest.h>

#include "utility/settings_dialogs.h"
#include "utility/fake_utility_terminal.h"

namespace yakka::cfg {
namespace {

using test::Ch;
using test::Ext;
using test::kEnterKey;
using test::kEscKey;

// Types `text` into a box whose value is cleared first, then Enter.
void TypeLine(test::FakeUtilityTerminal& t, const std::string& text) {
  // Home and then Ctrl-End empty the box; without them the text would meet the old value. With an
  // empty `text` this enters an empty line.
  t.type({Ext(scan::kHome), Ext(scan::kCtrlEnd)});
  t.type_text(text);
  t.type({kEnterKey});
}

TEST(SettingsDialogsTest, FunctionKeyCommand) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  s.fkeys[9] = "OLD";
  // Escape comes first, so that "OLD" is still there for the empty command to remove.
  t.type({kEscKey});
  EditFunctionKey(ui, s, 10);
  EXPECT_EQ(s.fkeys[9], "OLD");
  EXPECT_NE(t.shot_row(0, 10).find(" Give command for F-Key 10 "), std::string::npos);
  TypeLine(t, "");
  EditFunctionKey(ui, s, 10);
  EXPECT_EQ(s.fkeys[9], "") << "an empty command removes the key";
  TypeLine(t, "DIR /W");
  EditFunctionKey(ui, s, 1);
  EXPECT_EQ(s.fkeys[0], "DIR /W");
}

TEST(SettingsDialogsTest, MessageBoard) {
  // Every text in `typed` answers one box. Values outside 0 to 200 bring the box back: -1 and
  // 99999 are refused before 1 is taken. 0 and "abc" end the dialog with board 5 kept, and halves
  // round to the even number, 12.5 to 12 and 13.5 to 14.
  struct Case {
    std::vector<std::string> typed;
    int board;
  } cases[] = {
      {{"250", "12"}, 12},  // 250 shows the box again
      {{"0"}, 5},
      {{"abc"}, 5},
      {{"12.5"}, 12},
      {{"13.5"}, 14},
      {{"200"}, 200},
      {{"-1", "99999", "1"}, 1},
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    UtilitySettings s;
    s.message_board = 5;
    for (const std::string& typed : c.typed) TypeLine(t, typed);
    EditOption(ui, s, 2);
    EXPECT_EQ(s.message_board, c.board) << c.typed.front();
    // A refused value that ended the dialog would leave the later lines in the queue.
    EXPECT_EQ(t.keys_left(), 0u);
  }
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  s.message_board = 5;
  t.type({kEscKey});
  EditOption(ui, s, 2);
  EXPECT_EQ(s.message_board, 5);
}

TEST(SettingsDialogsTest, YesNoQuestions) {
  // `start` is the flag before the question, which also decides whether a bare Enter means Yes or
  // No.
  struct Case {
    int item;
    bool start;
    std::vector<Key> keys;
    bool result;
  } cases[] = {
      {1, true, {kEscKey}, false},                    // split-screen: Escape is No
      {1, false, {Ch('y'), kEnterKey}, true},
      {1, true, {kEnterKey}, true},                   // Yes first when on
      {4, false, {kEscKey, kEscKey, Ch('y'), kEnterKey}, true},  // asked again
      {4, true, {Ch('n'), kEnterKey}, false},
      {5, false, {kEscKey, kEnterKey}, false},        // No first when off
      {7, false, {Ext(scan::kLeft), kEnterKey}, true},
  };
  for (const Case& c : cases) {
    test::FakeUtilityTerminal t;
    ScreenServices ui(t);
    UtilitySettings s;
    // Points at the one flag that the item edits; item 7 falls through to the abbreviations.
    bool* flag = c.item == 1 ? &s.split_screen : c.item == 4 ? &s.ask_reason
                 : c.item == 5 ? &s.autoprompt : &s.abbreviations;
    *flag = c.start;
    for (Key k : c.keys) t.type({k});
    EXPECT_TRUE(EditOption(ui, s, c.item));
    EXPECT_EQ(*flag, c.result) << "item " << c.item;
    EXPECT_EQ(t.keys_left(), 0u);
  }
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  // Escape repeats the question and Enter takes the preselected answer, hence two shots.
  t.type({kEscKey, kEnterKey});
  EditOption(ui, s, 4);
  EXPECT_EQ(t.shots.size(), 2u);
  EXPECT_NE(t.shot_row(0, 9).find(" Ask user for 'Reason for chat'? "), std::string::npos);
}

TEST(SettingsDialogsTest, TextOptions) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  TypeLine(t, "esc");
  EditOption(ui, s, 3);
  EXPECT_EQ(s.yell_prompt, "esc") << "a yell prompt keeps its case";
  TypeLine(t, "");
  EditOption(ui, s, 3);
  EXPECT_EQ(s.yell_prompt, "");

  // The same word that was a valid yell prompt above leaves the log file name alone.
  TypeLine(t, "esc");
  EditOption(ui, s, 8);
  EXPECT_EQ(s.log_file, "YAKKA.LOG") << "upper-cased, esc is Escape";
  TypeLine(t, "c:\\log\\chat.log");
  EditOption(ui, s, 8);
  EXPECT_EQ(s.log_file, "C:\\LOG\\CHAT.LOG");

  // Capture: Yes, then the file name; No asks no name.
  t.type({Ch('y'), kEnterKey});
  TypeLine(t, "esc");
  EditOption(ui, s, 6);
  // Escaping the file name does not take back the Yes given before it.
  EXPECT_TRUE(s.capture);
  EXPECT_EQ(s.capture_file, "YAKKA.CAP");
  // Capture is on by now, so Enter alone means Yes.
  t.type({kEnterKey});
  TypeLine(t, "my.cap");
  EditOption(ui, s, 6);
  EXPECT_EQ(s.capture_file, "MY.CAP");
  // No text is queued for a name, so a file name box after No would find no keys.
  t.type({Ch('n'), kEnterKey});
  EditOption(ui, s, 6);
  EXPECT_FALSE(s.capture);
  EXPECT_EQ(t.keys_left(), 0u);
  EXPECT_FALSE(EditOption(ui, s, 9));
}

}  // namespace
}  // namespace yakka::cfg
