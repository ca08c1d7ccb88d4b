/*
 * These tests write a YAKKA.ABV into the test directory, build the table from it and check the
 * result at three levels: the entries, the tail search and the bytes that typing sends. The typing
 * tests hold one order: build, choose the typist, type, then take what was sent. What was sent is
 * also taken and dropped just before the key under test, so that the expectation covers that key
 * alone. Two randomized tests compare the search functions with slow, plain models of the same
 * rules.
 */
#include "door/chat/abbreviations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/chat/chat_test_fixture.h"
#include "door/chat/split_screen.h"
#include "door/chat/text_entry.h"
#include "common/host/text.h"

namespace yakka {
namespace {

class AbbreviationTest : public test::ChatTest {
 protected:
  // The pairs of the file are read only with this setting on, so it is on from the start and a
  // test that wants it off clears it.
  AbbreviationTest() { state_.settings.abbreviations = true; }
  void Build() { BuildAbbreviationTable(state_, files_, clock_); }
  void WriteAbv(const std::string& text) { dir_.write("YAKKA.ABV", text); }
  void Type(const std::string& text) {
    for (char c : text) TypeCharacter(*terminal_, session_, static_cast<uint8_t>(c));
  }
  // Back over `n` characters, blanks over them, and back again: the cursor ends where the key
  // began, ready for the expansion. Wipe(3) is nine bytes.
  static std::string Wipe(size_t n) {
    return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
  }
  const AbbreviationTable& table() const { return state_.abbreviation_table; }
};

TEST_F(AbbreviationTest, MacrosComeFirstThenThePairsOfTheFile) {
  // Lines go in pairs, key then expansion. Keys lose their outer spaces and become upper case,
  // while expansions stay as written. The last key has no line after it and makes no entry, so 8
  // macros and 2 pairs give 10.
  WriteAbv("  brb \r\nbe right back\r\n\r\n  spaced  \r\nlast key alone\r\n");
  Build();
  const char* expected[][2] = {{"/D", "Mon 06-Jan-1992"},
                               {"/N", "Joe Caller"},
                               {"/S", "Sam Sysop"},
                               {"/T", "09:05:07"},
                               {"/V", "YAKKA V3.10"},
                               {"/I", "Joe Caller from Springfield, 50 Minutes left"},
                               {"/FN", "Joe"},
                               {"/FS", "Sam"},
                               {"BRB", "be right back"},
                               // A blank line is a key like any other.
                               {"", "  spaced  "}};
  ASSERT_EQ(table().count, 10);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(table().entries[i].key, expected[i][0]) << i;
    EXPECT_EQ(table().entries[i].expansion, expected[i][1]) << i;
  }
}

TEST_F(AbbreviationTest, TheFileFillsAtMostEntry256) {
  std::string text;
  // The 8 macros take their places first, which leaves 256 - 8 = 248 for pairs: k248 is the last
  // to fit, at index 255, and the other 52 are dropped.
  for (int i = 1; i <= 300; ++i) text += "k" + std::to_string(i) + "\r\ne" + std::to_string(i) + "\r\n";
  WriteAbv(text);
  Build();
  EXPECT_EQ(table().count, 256);
  EXPECT_EQ(table().entries[255].key, "K248");
}

TEST_F(AbbreviationTest, WithoutTheFileOrSwitchedOffTheCountStays) {
  Build();
  // The macros are written into the entries even without the file, but a count of 0 keeps the
  // search from reaching them.
  EXPECT_EQ(table().count, 0);
  EXPECT_EQ(table().entries[0].key, "/D");
  // Nothing is found, not even the macros.
  session_.typist = Typist::kSysop;
  Type("/d ");
  EXPECT_EQ(TakeSent(), "/d ");

  WriteAbv("brb\r\nbe right back\r\n");
  state_.settings.abbreviations = false;
  Build();
  EXPECT_EQ(table().count, 0);
  state_.settings.abbreviations = true;
  Build();
  // 8 macros and the one pair. The empty file written next is not read while the setting is off,
  // so the 9 stays.
  EXPECT_EQ(table().count, 9);
  WriteAbv("");
  state_.settings.abbreviations = false;
  Build();
  EXPECT_EQ(table().count, 9);
}

TEST_F(AbbreviationTest, TailSearchOverWordGroups) {
  WriteAbv("you\r\nYOU!\r\nsee you\r\nbye\r\nbrb\r\nback soon\r\n/d\r\nnever used\r\n");
  Build();
  struct TailCase {
    const char* line;
    const char* key;  // nullptr: nothing expands
    size_t kept;
  };
  // `kept` counts the space in front of the tail: "hello /d" keeps the 6 characters of "hello ". A
  // tail starts at a word, which is why "x/d" does not find "/D".
  const TailCase cases[] = {
      {"hello /d", "/D", 6},
      {"/d", "/D", 0},        // the whole line
      {"ok BrB", "BRB", 3},   // any case
      {"ok see you", "YOU", 7},  // the shortest tail wins
      {"see brb", "BRB", 4},
      {"x/d", nullptr, 0},
      {"brb ", nullptr, 0},  // a second space expands nothing
      {"a b c", nullptr, 0},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TailMatch> match = FindAbbreviation(table(), c.line);
    if (c.key == nullptr) {
      EXPECT_FALSE(match.has_value());
      continue;
    }
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(table().entries[static_cast<size_t>(match->entry - 1)].key, c.key);
    EXPECT_EQ(match->kept, c.kept);
    EXPECT_EQ(match->length, std::string(c.key).size());
  }
  // A phrase matches as a whole when its last word alone is no key.
  WriteAbv("see ya\r\nSee you later!\r\n");
  // Building again replaces the earlier pairs, so this one is entry 9, right after the macros. The
  // search tries "YA" first, then "SEE YA", and keeps "ok ".
  Build();
  const std::optional<TailMatch> phrase = FindAbbreviation(table(), "ok see ya");
  ASSERT_TRUE(phrase.has_value());
  EXPECT_EQ(phrase->entry, 9);
  EXPECT_EQ(phrase->kept, 3u);
}

// The search as the PC does it, one tail after the other from the last word,
// every entry compared at each: the faster search must find the same.
std::optional<TailMatch> TailByTail(const AbbreviationTable& table, const std::string& line) {
  const size_t length = line.size();
  if (length == 0) return std::nullopt;
  size_t p = length;
  for (;;) {
    while (p > 1 && line[p - 1] != ' ') --p;
    // `p` is 1-based and normally stands on the space before the tail: in "ok brb" it goes from 6
    // to 3, keeping 3 characters and comparing "BRB". At 1 the tail is the whole line. At the
    // line's end the last character is itself a space, and that space alone is the tail, with
    // nothing kept.
    const size_t kept = (p == 1 || p == length) ? 0 : p;
    const std::string candidate = ToUpper(line.substr((p == 1 || p == length) ? p - 1 : p));
    // Entries are tried from the first, so of two equal keys the lower entry wins.
    for (int entry = 1; entry <= table.count; ++entry) {
      if (table.entries[static_cast<size_t>(entry - 1)].key == candidate) return TailMatch{entry, p, candidate.size(), kept};
    }
    // The search also ends with the space at position 2, so a first word of one letter is never
    // joined to the rest: for "a b" only "B" is compared.
    if (p < 3) return std::nullopt;
    --p;
  }
}

TEST(AbbreviationSearch, FindsWhatTheTailByTailSearchFinds) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(27);
  // So few letters, and a space among them, make matches, equal keys, empty keys and keys of
  // several words frequent in short texts.
  const std::string letters = "aAb ";
  auto text = [&](size_t max) {
    std::string t(random() % (max + 1), ' ');
    for (char& c : t) c = letters[random() % letters.size()];
    return t;
  };
  for (int round = 0; round < 2000; ++round) {
    AbbreviationTable table;
    table.count = static_cast<int>(random() % 12);
    for (int i = 0; i < table.count; ++i) table.entries[static_cast<size_t>(i)].key = ToUpper(text(4));
    const std::string line = text(9);
    SCOPED_TRACE("line \"" + line + "\"");
    const std::optional<TailMatch> expected = TailByTail(table, line);
    // The keys were set by hand, so the index has to be made here, before the fast search. The
    // plain search reads only the entries.
    IndexAbbreviationKeys(table);
    const std::optional<TailMatch> found = FindAbbreviation(table, line);
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->entry, expected->entry);
    EXPECT_EQ(found->position, expected->position);
    EXPECT_EQ(found->length, expected->length);
    EXPECT_EQ(found->kept, expected->kept);
  }
}

// The word ends of a run, a key's tail reaching back into the line before
// it: the first at which the whole line so far expands, as the search finds.
TEST(AbbreviationSearch, ARunGoesUpToTheFirstWordEndThatExpands) {
  std::mt19937 random(36);
  const std::string letters = "aAb ";
  auto text = [&](size_t max) {
    std::string t(random() % (max + 1), ' ');
    for (char& c : t) c = letters[random() % letters.size()];
    return t;
  };
  for (int round = 0; round < 2000; ++round) {
    AbbreviationTable table;
    table.count = static_cast<int>(random() % 12);
    for (int i = 0; i < table.count; ++i) table.entries[static_cast<size_t>(i)].key = ToUpper(text(4));
    IndexAbbreviationKeys(table);
    const std::string line = text(6);
    const std::string typed = text(20);
    SCOPED_TRACE("line \"" + line + "\", typed \"" + typed + "\"");
    // The space that expands is not counted. With the key "AB", an empty line and "x ab c" typed,
    // the space at 1 finds nothing and the one at 4 does, so 4 is expected.
    size_t expected = 0;
    while (expected < typed.size() &&
           !(typed[expected] == ' ' && FindAbbreviation(table, line + typed.substr(0, expected)))) {
      ++expected;
    }
    EXPECT_EQ(UpToExpandingWordEnd(table, line, typed), expected);
  }
}

TEST_F(AbbreviationTest, WordEndWipesTheKeyAndShowsTheExpansion) {
  WriteAbv("brb\r\nbe right back\r\nnothing\r\n\r\n");
  Build();
  session_.typist = Typist::kCaller;
  Type("ok BRB ");
  // The key is echoed as it is typed. Only the space after it brings the wipe and the expansion,
  // and is then sent itself.
  EXPECT_EQ(TakeSent(), "ok BRB" + Wipe(3) + "be right back ");
  EXPECT_EQ(session_.line, "ok be right back ");
  EXPECT_EQ(Row(1).substr(0, 18), "ok be right back  ");
  // The macros refresh at word ends a second apart at most; an empty
  // expansion leaves nothing.
  LocalTime later = clock_.now();
  later.second = 59;
  clock_.set_local(later);
  // The local time has changed but no time has passed since the last refresh, so the old 09:05:07
  // still shows. After 1000 ms the next word end picks up second 59.
  Type("/t ");
  EXPECT_EQ(TakeSent(), "/t" + Wipe(2) + "09:05:07 ");
  clock_.advance_ms(1000);
  // A carriage return ends a word as a space does, so "nothing" is wiped before the line end goes
  // out.
  Type("/t nothing\r");
  EXPECT_EQ(TakeSent(), "/t" + Wipe(2) + "09:05:59 nothing" + Wipe(7) + "\r\n");
}

TEST_F(AbbreviationTest, AnOverLongExpansionBreaksOnce) {
  WriteAbv("long\r\none two three four five\r\nsolid\r\n" + std::string(30, 'x') + "\r\n");
  Build();
  session_.typist = Typist::kSysop;
  // 71 characters stand before the key. "one two " brings the line to column 79, while "three "
  // would pass 80, so the break comes after "two ".
  const std::string front = std::string(70, 'a') + " ";
  Type(front + "long");
  TakeSent();
  Type(" ");
  // Broken at the expansion's last space before column 80.
  EXPECT_EQ(TakeSent(), Wipe(4) + "one two " + "\r\n" + "three four five" + " ");
  EXPECT_EQ(session_.line, "three four five ");

  // No space in the expansion before column 80: it goes whole to the next line.
  Type("\r" + front + "solid");
  TakeSent();
  Type("\r");
  EXPECT_EQ(TakeSent(), Wipe(5) + "\r\n" + std::string(30, 'x') + "\r\n");
}

TEST_F(AbbreviationTest, OverLongExpansionInAFullSplitWindow) {
  WriteAbv("long\r\none two three four five\r\n");
  Build();
  state_.settings.split_screen = true;
  SetUpSplitScreen(*terminal_, session_);
  ChangeTurn(*terminal_, session_, Typist::kSysop);
  // The bottom row of the sysop's window: the line after this one wraps to row 2.
  session_.sysop_row = 12;
  const std::string front = std::string(70, 'a') + " ";
  Type(front + "long");
  TakeSent();
  Type(" ");
  // The rest is padded with 64 blanks to 79 columns to cover the old row, rows 3 to 12 are
  // cleared, and the cursor returns to column 16, just behind the 15 characters.
  EXPECT_EQ(TakeSent(), Wipe(4) + At(2, 1) + Sysop() + "three four five" + std::string(64, ' ') +
                            ClearRows(3, 12) + At(2, 16) + " ");
  EXPECT_EQ(session_.sysop_row, 2);
  EXPECT_EQ(session_.saved_sysop_line, "three four five");
  EXPECT_EQ(Row(2).substr(0, 17), "three four five  ");
  // Elsewhere the first part loses its trailing space and the rest goes one row down.
  session_.sysop_row = 5;
  Type("\r" + front + "long");
  TakeSent();
  Type(" ");
  EXPECT_EQ(TakeSent(), Wipe(4) + "one two" + "\r\n" + "three four five" + " ");
  // The return moved from row 5 to 6 and the break from 6 to 7.
  EXPECT_EQ(session_.sysop_row, 7);
}

}  // namespace
}  // namespace yakka
