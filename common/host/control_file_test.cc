/*
 * Runs control lines through the parser and checks the DoorSettings that result. Most tests use
 * Read, which starts from fresh defaults and applies the given lines in order without touching the
 * disk. The last two write a real file and call ReadControlFile, since line ends and the length
 * cap matter only on that path. Values too large for their field are expected to surface as a
 * HostError.
 */
#include "common/host/control_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/host/host_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// Weekdays count from 1 = Sunday here, so a SAT line applies under this value and a FRI line does
// not.
constexpr int kSaturday = 7;

// Times that differ from those in the weekday lines below, so a test can tell whether such a line
// took effect.
BbsConfig HostPageTimes() {
  BbsConfig bbs;
  bbs.page_start = "08:00";
  bbs.page_end = "24:00";
  return bbs;
}

DoorSettings Read(const std::vector<std::string>& lines, int today = kSaturday) {
  // The directory ends in a backslash because the default file names are appended to it as they
  // are.
  DoorSettings s = DefaultDoorSettings("C:\\RA\\", HostPageTimes());
  for (const std::string& line : lines) ApplyControlLine(s, line, today);
  return s;
}

TEST(ControlFileTest, DefaultsBeforeAnyLine) {
  const DoorSettings s = Read({});
  EXPECT_EQ(s.log_file, "C:\\RA\\YAKKA.LOG");
  EXPECT_EQ(s.capture_file, "C:\\RA\\YAKKA.CAP");
  EXPECT_EQ(s.song_directory, "C:\\RA\\");
  EXPECT_EQ(s.page_start, "08:00");
  EXPECT_EQ(s.page_end, "24:00");
  EXPECT_EQ(s.yell_prompt, "Bleep! ");
  EXPECT_EQ(s.message_board, 1);
  EXPECT_TRUE(s.songs.empty());
  EXPECT_FALSE(s.split_screen || s.ask_reason || s.autoprompt || s.capture || s.abbreviations);
  EXPECT_EQ(s.bar, (ColourPair{15, 1}));
  EXPECT_EQ(s.sysop_text, (ColourPair{14, 0}));
  EXPECT_EQ(s.user_text, (ColourPair{11, 0}));
  EXPECT_EQ(s.system_text, (ColourPair{12, 0}));
}

TEST(ControlFileTest, LineGrammar) {
  using Check = std::function<void(const DoorSettings&)>;
  // Each case starts from its own defaults, so no case sees the settings of another; lines within
  // one case build on each other.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    Check check;
  } cases[] = {
      {"key case-blind, blank before comment kept",
       {"capture c:\\log\\chat.cap ;where"},
       [](const DoorSettings& s) {
         // The value is cut at the semicolon but not trimmed again, so the blank in front of it
         // becomes part of the file name.
         EXPECT_TRUE(s.capture);
         EXPECT_EQ(s.capture_file, "c:\\log\\chat.cap ");
       }},
      {"capture without value keeps the file",
       {"CAPTURE"},
       [](const DoorSettings& s) {
         EXPECT_TRUE(s.capture);
         EXPECT_EQ(s.capture_file, "C:\\RA\\YAKKA.CAP");
       }},
      {"comment line", {"; CAPTURE x", "  ;SPLITSCREEN"},
       [](const DoorSettings& s) { EXPECT_FALSE(s.capture || s.split_screen); }},
      {"flag keys ignore what follows", {"SPLITSCREEN OFF", "reason no", "AUTOPROMPT", "ABBREVIATIONS 0"},
       [](const DoorSettings& s) { EXPECT_TRUE(s.split_screen && s.ask_reason && s.autoprompt && s.abbreviations); }},
      {"colours", {"BAR 14", "SYSOPTEXT 14,4", "USERTEXT ,4", "SYSTEM  31 , 7"},
       [](const DoorSettings& s) {
         // A lone number also resets the background: the default 1 of the bar becomes 0. Blanks
         // around the comma, as in the SYSTEM line, do no harm.
         EXPECT_EQ(s.bar, (ColourPair{14, 0}));
         EXPECT_EQ(s.sysop_text, (ColourPair{14, 4}));
         EXPECT_EQ(s.user_text, (ColourPair{0, 4}));
         EXPECT_EQ(s.system_text, (ColourPair{31, 7}));
       }},
      {"today's weekday sets the page hours", {"SAT 10:00 23:30"},
       [](const DoorSettings& s) {
         EXPECT_EQ(s.page_start, "10:00");
         EXPECT_EQ(s.page_end, "23:30");
       }},
      {"another day or no space changes nothing", {"FRI 10:00 23:30", "SAT 10:00"},
       [](const DoorSettings& s) {
         // The FRI line is skipped because today is Saturday, and the SAT line because a single
         // time has no second part.
         EXPECT_EQ(s.page_start, "08:00");
         EXPECT_EQ(s.page_end, "24:00");
       }},
      {"times taken as written", {"sat 9:5   x"},
       [](const DoorSettings& s) {
         EXPECT_EQ(s.page_start, "9:5");
         EXPECT_EQ(s.page_end, "x");
       }},
      {"function keys", {"FKEY 3 c:\\util\\list.com *U", "FKEY 11 x", "FKEY 0 y", "FKEY 5", "FKEY 3   again"},
       [](const DoorSettings& s) {
         // The second line for key 3 replaces the first, and its extra blanks are removed. Numbers
         // 0 and 11 lie outside 1 to 10 and must not reach a neighbouring slot, which the loop
         // below checks.
         EXPECT_EQ(s.fkey_commands[2], "again");
         EXPECT_EQ(s.fkey_commands[4], "");
         for (size_t i = 0; i < s.fkey_commands.size(); ++i) {
           if (i != 2) {
             EXPECT_EQ(s.fkey_commands[i], "") << i;
           }
         }
       }},
      {"song path gets a backslash", {"SONGPATH c:\\songs"},
       [](const DoorSettings& s) { EXPECT_EQ(s.song_directory, "c:\\songs\\"); }},
      {"linux song path keeps its slash", {"SONGPATH /srv/bbs/songs/"},
       [](const DoorSettings& s) { EXPECT_EQ(s.song_directory, "/srv/bbs/songs/"); }},
      {"empty song path keeps the system directory", {"SONGPATH "},
       [](const DoorSettings& s) { EXPECT_EQ(s.song_directory, "C:\\RA\\"); }},
      {"log file also when empty", {"LOGFILE d:\\logs\\chat.log", "LOGFILE"},
       [](const DoorSettings& s) { EXPECT_EQ(s.log_file, ""); }},
      {"later line replaces", {"YELLPROMPT Hey! ", "YELLPROMPT   Wake up, Sysop!", "MSGBOARD 7", "MSGBOARD 12.6"},
       [](const DoorSettings& s) {
         EXPECT_EQ(s.yell_prompt, "Wake up, Sysop!");
         // Fractions are rounded, not cut: 12.6 gives 13.
         EXPECT_EQ(s.message_board, 13);
       }},
      {"unknown keys, empty lines, prefixes", {"", "   ", "BARX 1,1", "SONGS x.sng", "XYZ"},
       [](const DoorSettings& s) {
         // BARX and SONGS begin with real keys but must not match them, as the whole key is
         // compared.
         EXPECT_EQ(s.bar, (ColourPair{15, 1}));
         EXPECT_TRUE(s.songs.empty());
       }},
      {"binary bytes are just characters", {std::string("SONG a\0b\x1b[2J\xff", 13), std::string("\x01\x02\x80", 3)},
       [](const DoorSettings& s) {
         // The line was built with an explicit length of 13 because of its NUL; after "SONG " the
         // remaining 8 bytes must all survive.
         ASSERT_EQ(s.songs.size(), 1u);
         EXPECT_EQ(s.songs[0], std::string("a\0b\x1b[2J\xff", 8));
       }},
      {"a 100 KB line", {"YELLPROMPT " + std::string(100000, 'z')},
       [](const DoorSettings& s) { EXPECT_EQ(s.yell_prompt.size(), 100000u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Read(c.lines));
  }
}

TEST(ControlFileTest, SongsStopAt128) {
  std::vector<std::string> lines;
  // Two lines more than the limit, numbered so that the last entry shows the surplus was dropped
  // and nothing older was pushed out.
  for (int i = 1; i <= 130; ++i) lines.push_back("SONG SONG" + std::to_string(i) + ".SNG");
  const DoorSettings s = Read(lines);
  ASSERT_EQ(s.songs.size(), 128u);
  EXPECT_EQ(s.songs.front(), "SONG1.SNG");
  EXPECT_EQ(s.songs.back(), "SONG128.SNG");
}

TEST(ControlFileTest, NumberTooLargeForItsFieldIsError6) {
  // 40000, 99999 and 70000 all exceed 32767, the top of a signed 16-bit number. The FKEY line must
  // fail too, though a smaller number out of range is merely ignored.
  for (const char* line : {"MSGBOARD 40000", "BAR 1,99999", "FKEY 70000 x"}) {
    try {
      Read({line});
      ADD_FAILURE() << line;
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), 6) << line;
    }
  }
}

TEST(ControlFileTest, ReadsTheFileToItsEnd) {
  test::TempDir dir;
  // Mixes CR LF, a lone LF and a lone CR, and ends without a line end, so the BAR setting proves
  // that the last line is still read.
  dir.write("YAKKA.CTL", "; made by hand\r\nSPLITSCREEN\r\nSONG A.SNG\nSONG B.SNG\rBAR 9,2");
  PathResolver resolver{Environment{}};
  Files files{resolver};
  DoorSettings s = DefaultDoorSettings("", HostPageTimes());
  // The name is given in lower case while the file was written in upper case; the lookup has to
  // find it all the same.
  ReadControlFile(files, dir.file("yakka.ctl"), kSaturday, s);
  EXPECT_TRUE(s.split_screen);
  EXPECT_EQ(s.songs, (std::vector<std::string>{"A.SNG", "B.SNG"}));
  EXPECT_EQ(s.bar, (ColourPair{9, 2}));
}

// A line of megabytes keeps only what the cap holds; the lines after it
// still count.
TEST(ControlFileTest, OverlongLineIsCutAndTheRestStillRead) {
  test::TempDir dir;
  dir.write("YAKKA.CTL", "YELLPROMPT " + std::string(5 * 1024 * 1024, 'y') + "\r\nREASON\r\n");
  Files files{PathResolver{Environment{}}};
  DoorSettings s = DefaultDoorSettings("", HostPageTimes());
  ReadControlFile(files, dir.file("YAKKA.CTL"), kSaturday, s);
  // The cap counts the whole line: "YELLPROMPT " takes 11 of the 4096 bytes, which leaves 4085 for
  // the value.
  EXPECT_EQ(s.yell_prompt, std::string(kMaxControlLine - 11, 'y'));
  EXPECT_TRUE(s.ask_reason);
}

}  // namespace
}  // namespace yakka
