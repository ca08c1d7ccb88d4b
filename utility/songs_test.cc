#include <gtest/gtest.h>

#include <filesystem>

#include "common/speaker/speaker.h"
#include "tests/support/temp_dir.h"
#include "utility/song_directory.h"
#include "utility/song_manager.h"
#include "utility/song_player.h"
#include "utility/fake_utility_terminal.h"

namespace yakka::cfg {
namespace {

using test::Ch;
using test::Ext;
using test::kEnterKey;
using test::kEscKey;

// The kind is the first four characters, so "TONE440 50" needs no blank after it. Text that is no
// number counts as 0, which makes "TONE abc def" a note of 0 Hz, while a TONE with one argument
// gives no note at all.
TEST(SongPlayerTest, ParsesNoteLines) {
  struct Case {
    const char* line;
    bool note;
    double hz, cs;
  } cases[] = {
      {"TONE 440 50", true, 440, 50},    {"  tone 880   10 x", true, 880, 10},
      {"TONE440 50", true, 440, 50},     {"TONE 440", false, 0, 0},
      {"WAIT 25", true, 0, 25},          {"wait", true, 0, 0},
      {"WAIT 12.5 more", true, 0, 12.5}, {"; intro", false, 0, 0},
      {"TON 1 2", false, 0, 0},          {"TONE abc def", true, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto note = ParseSongLine(c.line);
    ASSERT_EQ(note.has_value(), c.note) << c.line;
    // A line without a note has nothing further to compare.
    if (!note) continue;
    EXPECT_EQ(note->hz, c.hz) << c.line;
    EXPECT_EQ(note->centiseconds, c.cs) << c.line;
  }
}

TEST(SongPlayerTest, NotesLastTheirTimeOnTheTick) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  EXPECT_FALSE(PlaySong(ui, {"TONE 440 50", "WAIT 25", "TONE 880 10", "TONE 440", "TONE 10 10",
                             "TONE 99999999 10"}));
  const auto& tones = t.speaker_.tones;
  // The two notes that sound leave two entries each, the tone and the silence after it, noted as 0
  // Hz. "TONE 440" is no note, 10 Hz lies below the lowest pitch of about 18.2 Hz, and 99999999 Hz
  // lies above the timer's own rate.
  ASSERT_EQ(tones.size(), 4u);
  EXPECT_EQ(tones[0].hz, 440);
  EXPECT_EQ(tones[1].hz, 0);
  EXPECT_EQ(tones[2].hz, 880);
  EXPECT_EQ(tones[3].hz, 0);
  // 0.5 s is 9.1 ticks: the note ends on the 10th, about 549 ms.
  EXPECT_NEAR(static_cast<double>(tones[1].at_ms - tones[0].at_ms), 549, 2);
  // 25 hundredths are 4.55 ticks, cut to 4 and one added.
  EXPECT_NEAR(static_cast<double>(tones[2].at_ms - tones[1].at_ms), 275, 2) << "the rest, 5 ticks";
  // 10 hundredths are 1.82 ticks, so the note ends on the 2nd.
  EXPECT_NEAR(static_cast<double>(tones[3].at_ms - tones[2].at_ms), 110, 2);
  // The two unplayable notes and their durations still pass time.
  EXPECT_GT(t.clock_.monotonic_ms(), tones[3].at_ms + 100);
}

// The timer's divisor is rounded, not the frequency: 50.5 Hz is divisor
// 23629 (50 Hz would be 23866), 440.5 Hz is 2709 (440 Hz 2712).
TEST(SongPlayerTest, FractionalFrequenciesKeepTheirDivisor) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  EXPECT_FALSE(PlaySong(ui, {"TONE 50.5 1", "TONE 440.5 1"}));
  const auto& tones = t.speaker_.tones;
  ASSERT_EQ(tones.size(), 4u);
  EXPECT_EQ(ToneDivisor(tones[0].hz), 23629);
  EXPECT_EQ(ToneDivisor(tones[2].hz), 2709);
}

TEST(SongPlayerTest, AKeyStopsTheSongBetweenLines) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  // The key is waiting before the song starts, and PlaySong polls before each line, so not even
  // the first note sounds.
  t.type_ahead({Ch('x')});
  EXPECT_TRUE(PlaySong(ui, {"TONE 440 50", "TONE 880 50"}));
  EXPECT_TRUE(t.speaker_.tones.empty());
  EXPECT_EQ(t.keys_left(), 0u) << "the key is taken";
}

TEST(SongManagerTest, PathAndAddingByHand) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  t.type_text("c:\\songs");
  t.type({kEnterKey});
  EditSongPath(ui, s);
  // The backslash in the typed path makes the added separator a backslash too.
  EXPECT_EQ(s.song_path, "C:\\SONGS\\");
  t.type({kEscKey});
  EditSongPath(ui, s);
  EXPECT_EQ(s.song_path, "C:\\SONGS\\");

  // "ONE.SNG" is refused because "one.sng" was stored in upper case. The empty name is taken once,
  // like any other.
  for (const char* name : {"one.sng", "two.sng", "ONE.SNG", ""}) {
    t.type_text(name);
    t.type({kEnterKey});
  }
  t.type({kEscKey});
  AddSongs(ui, s);
  EXPECT_EQ(s.songs, (std::vector<std::string>{"ONE.SNG", "TWO.SNG", ""}));
  EXPECT_EQ(SongListText(s.songs), " ONE.SNG | TWO.SNG |  ");

  // All 256 names differ and "NEW" is not among them, so only the limit can refuse it.
  s.songs.assign(256, "");
  for (int i = 0; i < 256; ++i) s.songs[static_cast<size_t>(i)] = std::to_string(i);
  EXPECT_FALSE(AddSong(s, "NEW")) << "the list holds 256";
}

TEST(SongManagerTest, DeleteAsksAndShowsTheListAgain) {
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  t.type({kEnterKey});
  DeleteSongs(ui, s);
  EXPECT_NE(t.shot_row(0, 11).find(" No songs to delete! "), std::string::npos);

  s.songs = {"A", "B", "C"};
  // B: asked, No; B again: Yes; then Escape on the list of two.
  t.type({Ext(scan::kDown), kEnterKey, Ch('n'), kEnterKey});
  // Down is pressed again because the list reopens on its first entry. The second Enter takes Yes,
  // the answer the box starts on.
  t.type({Ext(scan::kDown), kEnterKey, kEnterKey, kEscKey});
  DeleteSongs(ui, s);
  EXPECT_EQ(s.songs, (std::vector<std::string>{"A", "C"}));
  // Shots count along with the keys: 0 is the box for the empty list, 1 and 2 the list, 3 and 4
  // the question about B, 5 the list shown again.
  EXPECT_NE(t.shot_row(3, 9).find(" Delete B? "), std::string::npos);
  EXPECT_EQ(t.shot_attr(5, 8, 26), MakeAttr(15, 4)) << "the list starts on its first entry";

  s.songs = {"ONLY"};
  // One Enter picks the song and one answers Yes. No Escape is queued, since an empty list ends
  // the loop by itself.
  t.type({kEnterKey, kEnterKey});
  DeleteSongs(ui, s);
  EXPECT_TRUE(s.songs.empty()) << "deleting the only song returns to the menu";
  EXPECT_EQ(t.keys_left(), 0u);
}

TEST(SongManagerTest, SearchAddsNewFilesOfTheDirectory) {
  yakka::test::TempDir dir;
  for (const char* name : {"b.sng", "A.SNG", "c.sng", "d.sng", "e.sng", ".hidden"})
    dir.write(name, "TONE 440 1\n");
  // Neither the directory nor the hidden file may turn up among the songs.
  std::filesystem::create_directory(dir.file("sub"));
  Files files{PathResolver(Environment{})};
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  t.type({kEnterKey});
  SearchSongs(ui, files, s);
  EXPECT_NE(t.shot_row(0, 10).find(" No SONGPATH defined! "), std::string::npos);

  s.song_path = dir.path() + "/";
  s.songs = {"B.SNG", "D.SNG"};
  t.type({kEnterKey});
  SearchSongs(ui, files, s);
  // Old entries keep their places and new ones follow in sorted order. B and D are there already,
  // so three of the five files count as new.
  EXPECT_EQ(s.songs, (std::vector<std::string>{"B.SNG", "D.SNG", "A.SNG", "C.SNG", "E.SNG"}));
  EXPECT_NE(t.shot_row(-1, 9).find(" Found 3 new songs in " + s.song_path + " "), std::string::npos);

  // A directory that does not exist counts as one without songs, not as an error.
  s.song_path = dir.file("none") + "/";
  t.type({kEnterKey});
  SearchSongs(ui, files, s);
  EXPECT_NE(t.shot_row(-1, 9).find(" Found 0 new songs in "), std::string::npos);
}

TEST(SongManagerTest, ListAndPlay) {
  yakka::test::TempDir dir;
  dir.write("TUNE.SNG", "TONE 440 50\r\nWAIT 25\r\nTONE 880 10\r\n");
  Files files{PathResolver(Environment{})};
  test::FakeUtilityTerminal t;
  ScreenServices ui(t);
  UtilitySettings s;
  t.type({kEnterKey});
  ListAndPlaySongs(ui, files, s);
  EXPECT_NE(t.shot_row(0, 11).find(" No songs to list! "), std::string::npos);

  s.song_path = dir.path() + "/";
  // The second name differs from its file in case, and the song is still expected to be found and
  // played.
  s.songs = {"GONE.SNG", "tune.sng"};
  // A missing song is told about; the other one plays to its end.
  t.type({kEnterKey, kEnterKey, Ext(scan::kDown), kEnterKey, kEscKey});
  // Enter picks the missing song, Enter closes the message, Down and Enter pick the other one, and
  // Escape leaves the list.
  ListAndPlaySongs(ui, files, s);
  EXPECT_NE(t.shot_row(2, 10).find("Cannot play"), std::string::npos);
  // Two tones with a silence after each make four; the fifth entry is the silence ListAndPlaySongs
  // itself asks for after the song.
  ASSERT_EQ(t.speaker_.tones.size(), 5u);
  EXPECT_EQ(t.speaker_.tones[0].hz, 440);
  EXPECT_EQ(t.speaker_.tones[2].hz, 880);
  EXPECT_EQ(t.keys_left(), 0u);
}

}  // namespace
}  // namespace yakka::cfg
