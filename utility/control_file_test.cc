/*
 * Checks the control file from both ends: the exact text made from given settings, the settings
 * read from given lines, and the two joined through real files in temporary directories. The
 * writer tests pass a fixed time, so that the header line can be compared byte for byte. The last
 * test also hands the saved file to the door's own reader, which ties the two programs to the same
 * meaning of each line.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/files/file_error.h"
#include "common/host/control_file.h"
#include "tests/support/temp_dir.h"
#include "utility/control_file_reader.h"
#include "utility/control_file_writer.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {
namespace {

// Applies the lines in order to fresh settings, without a file, so a field that no line touches
// still shows its default.
UtilitySettings Read(const std::vector<std::string>& lines) {
  UtilitySettings s;
  for (const std::string& line : lines) ApplyControlLine(line, s);
  return s;
}

// The single-digit day and minute make the header show its zero padding: 05 and 07.
LocalTime March5th1991() {
  LocalTime t;
  t.year = 1991;
  t.month = 3;
  t.day = 5;
  t.hour = 14;
  t.minute = 7;
  return t;
}

// The runs of ";" come from sections that are empty here: the separators after the days, the
// F-keys and the songs are written even when nothing stands before them.
TEST(ControlFileWriterTest, DefaultsGiveTheTwentyLines) {
  EXPECT_EQ(ControlFileText(UtilitySettings{}, March5th1991()),
            "; YAKKA V3.10 Control file, Created with YAKKACFG V3.10 at 05-Mar-91 at 14:07\r\n"
            ";\r\n;\r\n;\r\n"
            "LOGFILE YAKKA.LOG\r\n"
            ";\r\n;\r\n"
            "SONGPATH \r\n"
            ";\r\n;\r\n"
            "MSGBOARD 1\r\n;\r\n"
            "YELLPROMPT YooHoo!\r\n;\r\n"
            "BAR 15,1\r\nSYSOPTEXT 14,0\r\nUSERTEXT 11,0\r\nSYSTEM 12,0\r\n"
            ";\r\n;<EOF>\r\n");
}

// Fills every optional section and mixes in empty values, which the writer treats in different
// ways. An empty log file or bar drops its line, an empty yell prompt keeps the bare key with its
// blank, and an empty sysop colour is replaced by 14,0.
TEST(ControlFileWriterTest, EverySettingInItsPlace) {
  UtilitySettings s;
  s.page_times[1] = {"18:00", "23:00"};
  s.page_times[2] = {"18:00", ""};  // half a day is not written
  s.page_times[6] = {"10:00", "12:00"};
  s.fkeys[0] = "DIR /W";
  // Entries count from 0 and the file from 1, so entry 9 is written as FKEY 10.
  s.fkeys[9] = "@HELP";
  s.song_path = "C:\\SONGS\\";
  s.songs = {"A.SNG", "", "B.SNG"};
  s.split_screen = s.autoprompt = s.capture = s.ask_reason = s.abbreviations = true;
  s.capture_file = "CHAT.CAP";
  s.message_board = 42;
  s.yell_prompt = "";
  s.bar = "";
  s.sysop_text = "";
  s.user_text = "9,1";
  s.log_file = "";
  // December is the last entry of the month table, and 2007 needs a leading zero once cut to two
  // digits.
  LocalTime late = March5th1991();
  late.month = 12;
  late.year = 2007;
  late.hour = 9;
  late.minute = 5;
  EXPECT_EQ(ControlFileText(s, late),
            "; YAKKA V3.10 Control file, Created with YAKKACFG V3.10 at 05-Dec-07 at 09:05\r\n"
            ";\r\n;\r\n"
            "MON 18:00 23:00\r\nSAT 10:00 12:00\r\n"
            ";\r\n"
            "FKEY 1 DIR /W\r\nFKEY 10 @HELP\r\n"
            ";\r\n"
            "SONGPATH C:\\SONGS\\\r\n;\r\n"
            "SONG A.SNG\r\nSONG B.SNG\r\n;\r\n"
            "SPLITSCREEN\r\n;\r\n"
            "MSGBOARD 42\r\n;\r\n"
            "YELLPROMPT \r\n;\r\n"
            "AUTOPROMPT\r\n;\r\n"
            "CAPTURE CHAT.CAP\r\n;\r\n"
            "REASON\r\n;\r\n"
            "ABBREVIATIONS\r\n;\r\n"
            "SYSOPTEXT 14,0\r\nUSERTEXT 9,1\r\nSYSTEM 12,0\r\n"
            ";\r\n;<EOF>\r\n");
}

// One pass over mixed input: keys in either case, leading blanks, comments, missing values,
// numbers out of range and an unknown key. The lines share one settings object, so this also shows
// that a rejected line does not disturb its neighbours.
TEST(ControlFileReaderTest, Lines) {
  UtilitySettings s = Read({
      "  fkey 3 DIR /W ; list",
      "SUN 08:00",
      "MON 08:00   23:00",
      "logfile c:\\log\\yakka.log",
      "; SPLITSCREEN",
      "songpath c:\\songs",
      "song one.sng",
      "Capture c:\\chat.cap",
      "MSGBOARD 12.5",
      "YELLPROMPT Hey You ",
      "BAR 14",
      "FKEY 11 x",
      "FKEY 0 x",
      "FKEY 5",
      "REASON whatever",
      "UNKNOWN 1",
      "",
  });
  EXPECT_EQ(s.fkeys[2], "DIR /W ") << "the blank before the comment stays";
  // A single time is not enough to set a day.
  EXPECT_EQ(s.page_times[0], (PageTimes{"", ""}));
  EXPECT_EQ(s.page_times[1], (PageTimes{"08:00", "23:00"}));
  EXPECT_EQ(s.log_file, "C:\\LOG\\YAKKA.LOG");
  EXPECT_FALSE(s.split_screen);
  EXPECT_EQ(s.song_path, "C:\\SONGS\\");
  EXPECT_EQ(s.songs, std::vector<std::string>{"ONE.SNG"});
  EXPECT_TRUE(s.capture);
  EXPECT_EQ(s.capture_file, "C:\\CHAT.CAP");
  // Halves round to the even neighbour: 12.5 gives 12 here, and 13.5 gives 14 in the next test.
  EXPECT_EQ(s.message_board, 12);
  // Unlike the blank before a comment, a blank at the very end of the line is dropped.
  EXPECT_EQ(s.yell_prompt, "Hey You");
  EXPECT_EQ(s.bar, "14");
  EXPECT_TRUE(s.ask_reason);
  // F-keys 11 and 0 are out of range and "FKEY 5" has no command, so only entry 2 may be filled.
  for (size_t i = 0; i < 10; ++i)
    if (i != 2) {
      EXPECT_EQ(s.fkeys[i], "") << i;
    }
}

TEST(ControlFileReaderTest, NumbersAndLimits) {
  EXPECT_EQ(Read({"MSGBOARD 13.5"}).message_board, 14);
  EXPECT_EQ(Read({"MSGBOARD -3"}).message_board, -3) << "no range test";
  // Text without a number reads as 0 and is still stored, whereas a number that is too large
  // leaves the default 1.
  EXPECT_EQ(Read({"MSGBOARD x"}).message_board, 0);
  EXPECT_EQ(Read({"MSGBOARD 99999"}).message_board, 1) << "beyond 16 bits: line passed over";
  EXPECT_EQ(Read({"FKEY 2.6 two"}).fkeys[2], "two");
  EXPECT_EQ(Read({"SONGPATH"}).song_path, "");
  EXPECT_EQ(Read({"SONGPATH /srv/songs/"}).song_path, "/SRV/SONGS/");
  EXPECT_EQ(Read({"SONGPATH /srv/songs"}).song_path, "/SRV/SONGS/");
  // The separator added follows the style of the path: a slash after "/srv/songs", a backslash
  // after a drive letter.
  EXPECT_EQ(Read({"SONGPATH c:songs"}).song_path, "C:SONGS\\");
  EXPECT_EQ(Read({"CAPTURE"}).capture_file, "YAKKA.CAP");

  // 301 song lines meet the limit of 256, and the rest are dropped without an error. Below the
  // limit a bare SONG adds an empty entry, as the shorter list shows.
  std::vector<std::string> many(300, "SONG S.SNG");
  many.push_back("SONG");
  EXPECT_EQ(Read(many).songs.size(), 256u);
  std::vector<std::string> few{"SONG", "SONG A", "SONG a"};
  EXPECT_EQ(Read(few).songs, (std::vector<std::string>{"", "A", "A"})) << "no duplicate test";
}

TEST(ControlFileReaderTest, GarbageChangesNothingBadly) {
  // Bytes of every value, cut anywhere: the reader never fails.
  std::string junk;
  for (int i = 0; i < 256; ++i) junk += static_cast<char>(i);
  // Steps of 7 give 37 cuts, from 0 to 252. Nothing is compared: the loop passes when no call
  // throws or crashes.
  for (size_t cut = 0; cut < junk.size(); cut += 7) {
    Read({"FKEY " + junk.substr(cut), "SUN" + junk.substr(0, cut), junk.substr(cut), "BAR " + junk});
  }
  // The first number is far beyond size_t, so it must be turned away before any conversion to an
  // index.
  UtilitySettings huge = Read({"FKEY 99999999999999999999999 x", "FKEY -1 y", "FKEY 1e9 z"});
  EXPECT_EQ(huge.fkeys[0], "z") << "no exponents: 1e9 is F-key 1";
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(huge.fkeys[i], "");
}

// Goes through a real file: a missing one changes nothing, an existing one is applied, and a save
// replaces the whole content instead of adding to it.
TEST(ControlFileTest, MissingFileKeepsDefaultsAndSaveReplacesTheFile) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  UtilitySettings s;
  LoadControlFile(files, dir.file("YAKKA.CTL"), s);
  EXPECT_EQ(s, UtilitySettings{});

  dir.write("YAKKA.CTL", "MSGBOARD 7\r\n");
  LoadControlFile(files, dir.file("yakka.ctl"), s);
  EXPECT_EQ(s.message_board, 7) << "the name is found in any case";

  SaveControlFile(files, dir.file("YAKKA.CTL"), s, March5th1991());
  EXPECT_EQ(dir.read("YAKKA.CTL"), ControlFileText(s, March5th1991()));
}

// A line of megabytes keeps only what the cap holds; the lines after it
// still count.
TEST(ControlFileTest, OverlongLineIsCutAndTheRestStillRead) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  dir.write("YAKKA.CTL", "YELLPROMPT " + std::string(5 * 1024 * 1024, 'y') + "\r\nMSGBOARD 9\r\n");
  UtilitySettings s;
  LoadControlFile(files, dir.file("YAKKA.CTL"), s);
  // The cap covers the whole line, and "YELLPROMPT " takes 11 bytes of it.
  EXPECT_EQ(s.yell_prompt, std::string(kMaxControlLine - 11, 'y'));
  EXPECT_EQ(s.message_board, 9);
}

// The directory does not exist, so no new file can be created there.
TEST(ControlFileTest, AFailedSaveThrows) {
  yakka::test::TempDir dir;
  Files files{PathResolver(Environment{})};
  EXPECT_THROW(SaveControlFile(files, dir.file("NOT/THERE/YAKKA.CTL"), UtilitySettings{},
                               March5th1991()),
               FileError);
}

TEST(ControlFileTest, AFailedSaveKeepsTheOldFile) {
  // Permission bits do not stop root, so the save below would succeed and the test would fail for
  // no good reason.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  yakka::test::TempDir dir;
  dir.write("YAKKA.CTL", "old");
  chmod(dir.path().c_str(), 0555);
  Files files{PathResolver(Environment{})};
  EXPECT_THROW(SaveControlFile(files, dir.file("YAKKA.CTL"), UtilitySettings{}, March5th1991()),
               FileError);
  // Gives write permission back, as the file cannot be deleted from a read-only directory.
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(dir.read("YAKKA.CTL"), "old");
}

// What the utility saves, the door reads into the same settings.
TEST(ControlFileTest, RoundTripThroughTheDoorsReader) {
  UtilitySettings s;
  s.page_times[0] = {"08:00", "22:00"};
  s.page_times[3] = {"17:30", "23:59"};
  // Half a day on purpose: it is not written, so both readers must treat Thursday as unset.
  s.page_times[4] = {"09:00", ""};
  // Only entries 0, 3, 6 and 9 get a command, so the gaps show whether the numbers survive the
  // trip.
  for (int n = 0; n < 10; ++n) s.fkeys[static_cast<size_t>(n)] = n % 3 ? "" : "CMD " + std::to_string(n) + " *U";
  s.song_path = "C:\\SONGS\\";
  for (int i = 0; i < 140; ++i) s.songs.push_back("SONG" + std::to_string(i) + ".SNG");
  s.split_screen = true;
  s.capture = true;
  s.capture_file = "C:\\LOG\\CHAT.CAP";
  s.abbreviations = true;
  s.message_board = 200;
  // The literal is split because a hex escape takes every hex digit that follows: "\x063" would be
  // one character, not byte 6 and a "3".
  s.yell_prompt = "Sysop, wake up! \x06" "3";
  s.bar = "14,4";
  // The colours cover the short forms: a foreground alone, a background alone and a foreground
  // above 15.
  s.sysop_text = "9";
  s.user_text = ",4";
  s.system_text = "28,1";
  s.log_file = "C:\\LOG\\YAKKA.LOG";

  // Runs once with nearly everything set and once with the defaults, where most optional lines are
  // absent.
  for (const UtilitySettings& shown : {s, UtilitySettings{}}) {
    yakka::test::TempDir dir;
    Files files{PathResolver(Environment{})};
    std::string name = dir.file("YAKKA.CTL");
    SaveControlFile(files, name, shown, March5th1991());

    UtilitySettings again;
    LoadControlFile(files, name, again);
    UtilitySettings kept = shown;
    for (PageTimes& day : kept.page_times)
      if (day.start.empty() || day.end.empty()) day = PageTimes{};  // half a day is not written
    EXPECT_TRUE(again == kept) << "the utility reads back what it wrote";

    BbsConfig bbs;
    // These hours differ from those in the settings, so a day without times is recognised by the
    // BBS hours coming through.
    bbs.page_start = "00:00";
    bbs.page_end = "24:00";
    // The door takes the page times of one day only, so the file is read once for each; 1 is
    // Sunday, entry 0.
    for (int today = 1; today <= 7; ++today) {
      DoorSettings door = DefaultDoorSettings("/bbs/", bbs);
      ReadControlFile(files, name, today, door);
      const PageTimes& day = shown.page_times[static_cast<size_t>(today - 1)];
      bool set = !day.start.empty() && !day.end.empty();
      EXPECT_EQ(door.page_start, set ? day.start : "00:00") << today;
      EXPECT_EQ(door.page_end, set ? day.end : "24:00") << today;
      // The other settings are compared once, for the first day.
      if (today != 1) continue;
      EXPECT_EQ(door.log_file, shown.log_file);
      for (size_t n = 0; n < 10; ++n) EXPECT_EQ(door.fkey_commands[n], shown.fkeys[n]);
      EXPECT_EQ(door.split_screen, shown.split_screen);
      EXPECT_EQ(door.song_directory, shown.song_path.empty() ? "/bbs/" : shown.song_path);
      // The door has its own limit on songs, so only the part that fits is expected, in the same
      // order.
      size_t door_songs = std::min<size_t>(shown.songs.size(), DoorSettings::kMaxSongs);
      ASSERT_EQ(door.songs.size(), door_songs);
      for (size_t i = 0; i < door_songs; ++i) EXPECT_EQ(door.songs[i], shown.songs[i]);
      EXPECT_EQ(door.message_board, shown.message_board);
      EXPECT_EQ(door.yell_prompt, shown.yell_prompt);
      EXPECT_EQ(door.ask_reason, shown.ask_reason);
      EXPECT_EQ(door.autoprompt, shown.autoprompt);
      EXPECT_EQ(door.capture, shown.capture);
      // Without capture no CAPTURE line is written, so the file holds no name to compare.
      if (shown.capture) {
        EXPECT_EQ(door.capture_file, shown.capture_file);
      }
      EXPECT_EQ(door.abbreviations, shown.abbreviations);
      // Turns "9" into 9 and 0, and ",4" into 0 and 4. The empty parts are caught first because
      // std::stoi throws on them.
      auto pair = [](const std::string& text) {
        size_t comma = text.find(',');
        if (comma == std::string::npos) return ColourPair{text.empty() ? 0 : std::stoi(text), 0};
        return ColourPair{comma == 0 ? 0 : std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
      };
      EXPECT_EQ(door.bar, pair(shown.bar));
      EXPECT_EQ(door.sysop_text, pair(shown.sysop_text));
      EXPECT_EQ(door.user_text, pair(shown.user_text));
      EXPECT_EQ(door.system_text, pair(shown.system_text));
    }
  }
}

}  // namespace
}  // namespace yakka::cfg
