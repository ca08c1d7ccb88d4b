/*
 * Checks the parsing of single lines, the limits on numbers, and reading a whole file note by
 * note. The file test passes each note's frequency into the next call, as next_note expects of its
 * callers.
 */
#include "common/host/song_file.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(SongFileTest, NoteLineTable) {
  struct Case {
    const char* line;
    std::optional<Note> note;
  } cases[] = {
      {"TONE 440 50", Note{440, 50}},
      {"  tone 880 10  ", Note{880, 10}},
      {"TONE440 50", Note{440, 50}},
      {"TONE   440    50 trailing words", Note{440, 50}},
      {"TONE 261.63 12.5", Note{261.63, 12.5}},
      {"TONE 440", Note{330, 0}},  // previous frequency, shortest time
      {"TONE", Note{330, 0}},
      {"TONE x 20", Note{0, 20}},
      {"TONE 440 x", Note{440, 0}},
      {"WAIT 25", Note{0, 25}},
      {"wait 25 50", Note{0, 25}},
      {"WAIT", Note{0, 0}},
      {"WAIT25", Note{0, 25}},
      {"; intro", std::nullopt},
      {"", std::nullopt},
      {"TON 440 50", std::nullopt},
      {"REM TONE 440 50", std::nullopt},
  };
  for (const Case& c : cases) {
    // 330 appears in no line of the table, so a result of 330 can only be the previous frequency.
    std::optional<Note> note = ParseNoteLine(c.line, 330);
    ASSERT_EQ(note.has_value(), c.note.has_value()) << c.line;
    if (!note) continue;
    EXPECT_DOUBLE_EQ(note->frequency, c.note->frequency) << c.line;
    EXPECT_DOUBLE_EQ(note->duration, c.note->duration) << c.line;
  }
}

TEST(SongFileTest, NumbersStayBounded) {
  EXPECT_DOUBLE_EQ(SongNumber("-12.5x"), -12.5);
  EXPECT_DOUBLE_EQ(SongNumber("abc"), 0);
  // 400 digits would exceed what a double can hold without the cap.
  EXPECT_DOUBLE_EQ(SongNumber(std::string(400, '9')), 1e9);
  // A long fraction adds ever smaller amounts and must come out near 2, neither overflowing nor
  // losing its first digits.
  EXPECT_GT(SongNumber("1." + std::string(400, '9')), 1.99);
}

TEST(SongFileTest, ReadsNotesToTheEndAndSkipsTheRest) {
  test::TempDir dir;
  // The text mixes both kinds of line end and holds a line of 5000 characters, far over the
  // reader's limit, which must be skipped whole for "wait 10" to be found.
  dir.write("SONG.TXT", "; a song\r\nTONE 440 50\r\n\r\n" + std::string(5000, 'x') +
                            "\r\nwait 10\nTONE 220\r\n; the end\r\n\r\n");
  SongFile song;
  EXPECT_TRUE(song.at_end());
  ASSERT_TRUE(song.open(dir.file("SONG.TXT")));
  EXPECT_EQ(song.next_note(0), (Note{440, 50}));
  EXPECT_EQ(song.next_note(440), (Note{0, 10}));
  // "TONE 220" has no duration, so it takes the 0 passed in here, not 220.
  EXPECT_EQ(song.next_note(0), (Note{0, 0}));  // the frequency after a WAIT is 0
  // Only comments and empty lines are left, yet at_end looks at bytes, not notes, and is still
  // false.
  EXPECT_FALSE(song.at_end());
  // Trailing comments: the end of the file ends the song.
  EXPECT_EQ(song.next_note(0), std::nullopt);
  EXPECT_TRUE(song.at_end());
  // The failed open also closes the song that was open before.
  EXPECT_FALSE(song.open(dir.file("MISSING.TXT")));
  EXPECT_TRUE(song.at_end());
}

}  // namespace
}  // namespace yakka
