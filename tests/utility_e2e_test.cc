// YAKKACFG as a sysop uses it: the real binary in an 80 x 25 tmux window,
// keys pressed one at a time, YAKKA.CTL read from the files it wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/utf8_characters.h"

namespace {

using yakka::test::TempDir;
using yakka::test::TmuxSession;
using yakka::test::Utf8Characters;
using namespace std::chrono_literals;

// Splits on CR LF and drops the separators. "A\r\nB\r\n" gives {"A", "B"} with no empty entry at
// the end, and empty text gives an empty list. A lone LF does not split; it stays inside its line,
// where an exact comparison shows it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // Text after the last CR LF gets a marker, so a file whose last line lacks its ending cannot
      // compare equal to the expected lines.
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// One run of the program, started by the constructor and driven by press and type, which check the
// screen after each input. It ends through finish, which checks the exit status, or with `linger`
// by waiting for the shell's "ended:" line. The TempDir is held by reference, so a test has to
// declare it before this object and keep it alive as long.
class Yakkacfg {
 public:
  // With `linger`, a shell stays in the window after the program, so the
  // terminal can be looked at as the sysop gets it back.
  explicit Yakkacfg(const TempDir& dir, std::map<std::string, std::string> env = {},
                    bool linger = false)
      : dir_(dir), session_(Command(linger), WithDefaults(dir, env), dir.path()) {
    // An EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. When the main menu fails to appear, the failure is recorded with the screen and
    // the test goes on.
    EXPECT_TRUE(settle("PageTimes")) << screen();
  }

  // The screen once it has stopped changing (the boxes' animation done and
  // the program waiting for a key) and shows `text`.
  bool settle(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    std::string last;
    int same = 0;
    while (std::chrono::steady_clock::now() < end) {
      std::string now = session_.screen_with_attributes();
      // Counts captures equal to the one before. The comparison includes the attributes, so a
      // moving highlight counts as a change even when the characters stay the same.
      same = now == last ? same + 1 : 0;
      last = now;
      // Two repeats mean three equal captures about 25 ms apart. A still screen without `text`
      // does not end the wait; polling goes on until the text shows or the time runs out.
      if (same >= 2 && session_.screen_text().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

  // One key, then waits until `expect` shows on a settled screen.
  void press(const std::string& key, const std::string& expect) {
    // Takes tmux's key names, such as "Enter", "BSpace" or "C-Home"; text for an input field goes
    // through type instead, which sends it literally.
    session_.send_keys(key);
    // A failed ASSERT leaves just this helper. The calling test carries on with its next key, so
    // the first failure reported is the one to look at.
    ASSERT_TRUE(settle(expect)) << "after " << key << ", waiting for " << expect << "\n" << screen();
  }
  void type(const std::string& text, const std::string& expect) {
    session_.send_literal(text);
    ASSERT_TRUE(settle(expect)) << "after typing " << text << "\n" << screen();
  }
  // Keys that end the program.
  void finish(const std::string& key) {
    // No settled screen is awaited here, because without `linger` the window's shell ends right
    // after the program. The status file is the sign that the program is done.
    session_.send_keys(key);
    ASSERT_EQ(exit_status(), 0) << screen();
  }
  // The program's exit status, which the shell around it leaves in a file
  // (tmux does not always reap a pane's process at once); -1 on time-out.
  int exit_status() {
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (dir_.exists(kStatusFile)) {
        std::string status = dir_.read(kStatusFile);
        // The shell creates the file when it opens the redirection and writes the number
        // afterwards, so a poll can find it empty. The newline that echo adds last shows that the
        // number is complete; stoi stops at it, so "0\n" gives 0.
        if (!status.empty() && status.back() == '\n') return std::stoi(status);
      }
      std::this_thread::sleep_for(25ms);
    }
    return -1;
  }
  std::string screen() const { return session_.screen_text(); }
  TmuxSession& session() { return session_; }
  std::string control_file() const { return dir_.read("YAKKA.CTL"); }

 private:
  // A relative name: the shell writes it in its working directory and exit_status looks for it in
  // dir_, so the session has to start in that same directory.
  static constexpr char kStatusFile[] = ".yakkacfg-status";
  // Builds the shell line run in the window. The status goes into `s` at once because the next
  // echo would replace $?. With `linger` the line prints "before" ahead of the program and
  // "ended:" with the status behind it, then sleeps so that the window stays open to be read.
  static std::string Command(bool linger) {
    std::string program = std::string(YAKKA_BIN_DIR) + "/yakkacfg";
    std::string script = program + "; s=$?; echo $s > " + kStatusFile;
    if (linger) script = "echo before; " + script + "; echo ended:$s; sleep 60";
    // Quoted as a whole: sh -c takes its script as one argument, and $? and $s have to be expanded
    // by that inner shell, after the program has run.
    return "sh -c " + yakka::test::ShellQuote(script);
  }
  static std::map<std::string, std::string> WithDefaults(const TempDir& dir,
                                                         std::map<std::string, std::string> env) {
    // emplace leaves an existing key alone, so a test's own value wins over these defaults. The
    // missing-directory test passes its own RA this way, and the song test its own YAKKA_SPEAKER.
    env.emplace("RA", dir.path() + "/");
    env.emplace("YAKKA_SPEAKER", "off");
    return env;
  }

  const TempDir& dir_;
  TmuxSession session_;
};

// Formats the current local time. With "%d-%b-%y" the result has the shape that the header's regex
// captures, two digits, a month's short name and two digits.
std::string Today(const char* format) {
  std::time_t now = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, format, std::localtime(&now));
  return buf;
}

// Without YAKKA.CTL: the utility's defaults (no reason asked), with the
// log in the system directory whatever directory the door runs in.
TEST(UtilityE2eTest, SaveAtOnceWritesTheFirstControlFileAndRestoresTheTerminal) {
  TempDir dir;
  Yakkacfg cfg(dir, {}, true);
  EXPECT_NE(cfg.screen().find("YAKKA Configuration Utility V3.10"), std::string::npos);
  cfg.press("q", "Quit");
  cfg.press("Enter", "Exit without save");
  // Waits for the shell's own line instead of calling finish: "ended:0" shows both that the
  // program is gone and that it returned 0.
  cfg.press("s", "ended:0");

  // One header line and the 19 fixed lines compared below. The ASSERT also guards lines[0] and
  // begin() + 1.
  std::vector<std::string> lines = Lines(cfg.control_file());
  ASSERT_EQ(lines.size(), 20u) << cfg.control_file();
  std::regex header("; YAKKA V3\\.10 Control file, Created with YAKKACFG V3\\.10 at "
                    "(\\d\\d-[A-Z][a-z][a-z]-\\d\\d) at \\d\\d:\\d\\d");
  std::smatch m;
  // regex_match has to cover the whole line, so anything extra before or after the header fails.
  // The date is captured and compared with today's; the time is checked by its shape alone.
  ASSERT_TRUE(std::regex_match(lines[0], m, header)) << lines[0];
  EXPECT_EQ(m[1].str(), Today("%d-%b-%y"));
  // The header changes with the clock, so the exact comparison starts at the second line.
  std::vector<std::string> rest(lines.begin() + 1, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{";", ";", ";", "LOGFILE " + dir.path() + "/YAKKA.LOG", ";", ";",
                                            "SONGPATH ", ";", ";", "MSGBOARD 1", ";", "YELLPROMPT YooHoo!",
                                            ";", "BAR 15,1", "SYSOPTEXT 14,0", "USERTEXT 11,0",
                                            "SYSTEM 12,0", ";", ";<EOF>"}));
  // The sysop's terminal: normal screen as before, cursor shown, nothing of
  // ours left.
  EXPECT_EQ(cfg.session().tmux("display-message -p -t 0 '#{alternate_on} #{cursor_flag}'"), "0 1\n");
  // rfind with position 0 can match at the very start only, which makes this a starts-with test.
  // "ended:0" directly below "before" means the program left no line between them on the normal
  // screen.
  EXPECT_EQ(cfg.screen().rfind("before\nended:0", 0), 0u) << cfg.screen();
  EXPECT_EQ(cfg.screen().find("▒"), std::string::npos);
}

TEST(UtilityE2eTest, AControlFileThatCannotBeWrittenEndsWithItsMessage) {
  TempDir dir;
  // The directory "missing" is not created, so the save has nowhere to write. `linger` keeps the
  // error message on the screen for the checks below.
  Yakkacfg cfg(dir, {{"RA", dir.path() + "/missing/"}}, true);
  cfg.press("q", "Quit");
  cfg.press("Enter", "Exit without save");
  // A failed save has to give exit status 1, which is why finish, with its demand for 0, is not
  // used here.
  cfg.press("s", "ended:1");
  std::string screen = cfg.screen();
  EXPECT_NE(screen.find("YAKKACFG: "), std::string::npos) << screen;
  EXPECT_NE(screen.find("YAKKA.CTL"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("▒"), std::string::npos);
  EXPECT_EQ(cfg.session().tmux("display-message -p -t 0 '#{alternate_on} #{cursor_flag}'"), "0 1\n");
}

// YAKKA.CTL as a link to the sysop's real file elsewhere: the save writes
// that file and the link stays.
TEST(UtilityE2eTest, SaveThroughALinkWritesItsTarget) {
  TempDir dir;
  dir.write("shared/yakka.ctl", "MSGBOARD 7\r\n");
  // A relative link target is resolved from the directory that holds the link, so this one leads
  // to shared/yakka.ctl inside the temporary directory.
  ASSERT_EQ(symlink("shared/yakka.ctl", dir.file("YAKKA.CTL").c_str()), 0);
  Yakkacfg cfg(dir);
  cfg.press("q", "Quit");
  cfg.press("Enter", "Exit without save");
  cfg.finish("s");
  struct stat st;
  // lstat looks at the link itself. stat would follow it and report a regular file whether or not
  // the link had survived.
  ASSERT_EQ(lstat(dir.file("YAKKA.CTL").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::vector<std::string> lines = Lines(dir.read("shared/yakka.ctl"));
  ASSERT_EQ(lines.size(), 20u);
  // Index 10 is the MSGBOARD line of a file that otherwise has the defaults: the header is 0,
  // LOGFILE is 4 and SONGPATH is 7. The 7 shows that the old file was read through the link before
  // the target was written.
  EXPECT_EQ(lines[10], "MSGBOARD 7");
}

// RA-Config gets the screen cleared, in 7 on 0, not the shell's old text.
TEST(UtilityE2eTest, RaConfigRunsOnAClearedScreen) {
  TempDir dir;
  // The script prints one line and then waits for a file named "done" beside it, so the screen can
  // be examined while it is still running.
  dir.write("RACONFIG", "#!/bin/sh\necho in raconfig\nwhile [ ! -e \"$(dirname \"$0\")/done\" ]; do sleep 0.05; done\n");
  chmod(dir.file("RACONFIG").c_str(), 0755);
  // `linger` is needed for its "before" line: that is the old shell text which must not show while
  // RA-Config runs.
  Yakkacfg cfg(dir, {}, true);
  cfg.press("s", "PageTimes");
  cfg.press("Enter", "SongPath");
  cfg.press("Right", "Run RA-Config");
  cfg.press("r", "Reason for chat'?");
  cfg.press("n", "Reason for chat'?");
  // Accepting the answer leaves the highlight on Reason for chat. From there the next "r" goes on
  // to the other item with that letter, Run RA-Config.
  cfg.press("Enter", "Run RA-Config");
  cfg.session().send_keys("r");
  ASSERT_TRUE(cfg.session().wait_for("in raconfig")) << cfg.screen();
  std::string screen = cfg.screen();
  EXPECT_EQ(screen.rfind("in raconfig\n", 0), 0u) << screen;
  EXPECT_EQ(screen.find("before"), std::string::npos) << screen;
  // Lets the script's loop end, after which the utility has to draw its own screen again.
  dir.write("done", "");
  ASSERT_TRUE(cfg.settle("YAKKA V3.10 -=-")) << cfg.screen();
  cfg.press("Escape", "PageTimes");
  cfg.press("End", "PageTimes");
  cfg.press("Enter", "Exit without save");
  cfg.finish("e");
}

TEST(UtilityE2eTest, EachDialogChangesItsLine) {
  TempDir dir;
  // Entries that no dialog touches below. FKEY 2 and the song have to come through the save as
  // they are, while the song path is written in capitals with a closing backslash.
  dir.write("YAKKA.CTL", "FKEY 2 OLD\r\nSONGPATH c:\\songs\r\nSONG A.SNG\r\n");
  Yakkacfg cfg(dir);
  // F-Keys, F-Key 3.
  cfg.press("Enter", "F-Key 10 ");
  cfg.press("3", "Give command for F-Key 3");
  cfg.type("EDIT *U", "EDIT *U");
  cfg.press("Enter", "│ F-Key 10 │");
  cfg.press("Escape", "PageTimes");
  // Options: each of items 1 to 8.
  cfg.press("o", "PageTimes");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("s", "split-screen mode?");
  cfg.press("y", "split-screen mode?");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("m", "Give message-board");
  cfg.press("BSpace", "Give message-board");
  // 250 is not accepted as a message board, so Enter brings the same question back. The 42 entered
  // next is what the file must hold, with nothing left of 250.
  cfg.type("250", "250");
  cfg.press("Enter", "Give message-board");  // shown again
  cfg.press("End", "Give message-board");
  cfg.press("BSpace", "Give message-board");
  cfg.type("42", "42");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("y", "Give yellprompt");
  // The yell prompt starts out as the default YooHoo!, and the saved line has to be exactly "Wake
  // up!", with none of the old text around it.
  cfg.press("C-Home", "Give yellprompt");
  cfg.type("Wake up!", "Wake up!");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("r", "Reason for chat'?");
  cfg.press("Escape", "Reason for chat'?");  // asked again
  cfg.press("y", "Reason for chat'?");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("p", "Autoprompting activated?");
  cfg.press("Left", "Autoprompting activated?");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("c", "Capture activated?");
  cfg.press("y", "Capture activated?");
  // Answering yes to capture leads on to a second question, the file name, before the menu comes
  // back.
  cfg.press("Enter", "Give Capture-Filename");
  cfg.press("C-Home", "Give Capture-Filename");
  cfg.type("chat.cap", "chat.cap");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("a", "Abbreviations activated?");
  cfg.press("Tab", "Abbreviations activated?");
  cfg.press("Space", "Run RA-Config");  // Tab from No wraps to Yes
  cfg.press("l", "Give Log-Filename");
  cfg.press("C-Home", "Give Log-Filename");
  cfg.type("chat.log", "chat.log");
  cfg.press("Enter", "Run RA-Config");
  // Colors: Sysop text one down from 14,0.
  cfg.press("Right", "System Messages");
  cfg.press("s", "■");
  cfg.press("Down", "■");
  cfg.press("Enter", "System Messages");
  // PageTimes: Monday.
  cfg.press("Right", "SAturday");
  cfg.press("m", "Page-Start-Time For Monday");
  // Start and end are asked one after the other and end up in a single line, "MON 18:00 23:30".
  // The days left alone get no line at all.
  cfg.type("18:00", "18:00");
  cfg.press("Enter", "Page-End-Time For Monday");
  cfg.type("23:30", "23:30");
  cfg.press("Enter", "SAturday");
  cfg.press("Right", "Exit without save");
  cfg.finish("s");

  std::vector<std::string> lines = Lines(cfg.control_file());
  ASSERT_GT(lines.size(), 1u);
  // The whole file after the dated header, so the order of the sections and the ";" lines between
  // them are checked along with the values. Names typed in small letters come out in capitals
  // (chat.log as CHAT.LOG), but the yell prompt keeps its case.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{";", ";", "MON 18:00 23:30", ";", "LOGFILE CHAT.LOG", ";",
                                      "FKEY 2 OLD", "FKEY 3 EDIT *U", ";", "SONGPATH C:\\SONGS\\",
                                      ";", "SONG A.SNG", ";", "SPLITSCREEN", ";", "MSGBOARD 42", ";",
                                      "YELLPROMPT Wake up!", ";", "AUTOPROMPT", ";",
                                      "CAPTURE CHAT.CAP", ";", "REASON", ";", "ABBREVIATIONS",
                                      ";", "BAR 15,1",
                                      "SYSOPTEXT 15,0", "USERTEXT 11,0", "SYSTEM 12,0", ";",
                                      ";<EOF>"}));
}

TEST(UtilityE2eTest, EscapeKeepsTheOldValues) {
  TempDir dir;
  // These values differ from the defaults seen in a first save, such as MSGBOARD 1 and BAR 15,1,
  // so falling back to a default would be noticed as well as a changed value.
  const std::string original =
      "MON 08:00 20:00\r\nFKEY 1 ONE\r\nMSGBOARD 7\r\nYELLPROMPT Hi\r\nCAPTURE X.CAP\r\n"
      "REASON\r\nLOGFILE L.LOG\r\nBAR 9,1\r\n";
  dir.write("YAKKA.CTL", original);
  Yakkacfg cfg(dir);
  cfg.press("Enter", "F-Key 10 ");
  cfg.press("1", "Give command for F-Key 1");
  cfg.press("BSpace", "Give command for F-Key 1");
  cfg.press("Escape", "│ F-Key 10 │");
  cfg.press("Escape", "PageTimes");
  cfg.press("o", "PageTimes");
  cfg.press("Enter", "Run RA-Config");
  // Message board, yell prompt and log file: the three questions share the opening word "Give", so
  // one expected text serves the whole loop.
  for (const char* key : {"m", "y", "l"}) {
    cfg.press(key, "Give");
    cfg.press("Escape", "Run RA-Config");
  }
  cfg.press("Right", "System Messages");
  cfg.press("b", "■");
  cfg.press("Up", "■");
  cfg.press("Escape", "System Messages");
  cfg.press("Right", "SAturday");
  cfg.press("m", "Page-Start-Time For Monday");
  cfg.press("BSpace", "Page-Start-Time For Monday");
  cfg.press("Escape", "SAturday");
  // The first Escape closes the open menu and returns to the bar; the second, from the bar, asks
  // whether to save.
  cfg.press("Escape", "PageTimes");
  cfg.press("Escape", "Save changes?");
  cfg.finish("Enter");
  std::vector<std::string> lines = Lines(cfg.control_file());
  std::string all;
  // Each line gets a plain newline back so that the search below can include the line's end:
  // "MSGBOARD 7\n" does not match a line reading MSGBOARD 70.
  for (const auto& l : lines) all += l + "\n";
  for (const char* kept : {"MON 08:00 20:00\n", "FKEY 1 ONE\n", "MSGBOARD 7\n", "YELLPROMPT Hi\n",
                           "CAPTURE X.CAP\n", "REASON\n", "LOGFILE L.LOG\n", "BAR 9,1\n"})
    EXPECT_NE(all.find(kept), std::string::npos) << kept << "\n" << all;
}

TEST(UtilityE2eTest, ExitWithoutSaveAndEscapeNoLeaveTheFileAlone) {
  // Three ways out that must not save: the Quit menu's exit item, No at the question, and Escape
  // at the question. Each pass has its own directory and program, so nothing carries over.
  for (const char* how : {"exit", "no", "escape"}) {
    TempDir dir;
    dir.write("YAKKA.CTL", "MSGBOARD 7\r\n");
    Yakkacfg cfg(dir);
    cfg.press("Enter", "F-Key 10 ");
    cfg.press("1", "Give command for F-Key 1");
    // A real change is made and accepted first, so that there is something a wrong save would put
    // into the file.
    cfg.type("CHANGED", "CHANGED");
    cfg.press("Enter", "│ F-Key 10 │");
    if (std::string(how) == "exit") {
      cfg.press("Left", "Exit without save");
      cfg.finish("e");
    } else {
      cfg.press("Escape", "PageTimes");
      cfg.press("Escape", "Save changes?");
      if (std::string(how) == "no") cfg.press("n", "Save changes?");
      cfg.finish(std::string(how) == "no" ? "Enter" : "Escape");
    }
    // Compares the raw bytes. Even a save with the same settings would show, because it would add
    // the header and the ";" lines.
    EXPECT_EQ(dir.read("YAKKA.CTL"), "MSGBOARD 7\r\n") << how;
  }
}

TEST(UtilityE2eTest, MenuHotkeysAndRaConfig) {
  TempDir dir;
  // The script leaves a file next to itself as proof that it ran; its output would be gone once
  // the utility draws its screen again.
  dir.write("RACONFIG", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/raconfig.ran\"\n");
  chmod(dir.file("RACONFIG").c_str(), 0755);
  Yakkacfg cfg(dir);
  // S on the bar only highlights Songs; Enter opens it.
  cfg.press("s", "PageTimes");
  EXPECT_EQ(cfg.screen().find("SongPath"), std::string::npos);
  cfg.press("Enter", "SongPath");
  // Right from Songs to Options; R from the top is Reason for chat.
  cfg.press("Right", "Run RA-Config");
  cfg.press("r", "Reason for chat'?");
  cfg.press("n", "Reason for chat'?");
  cfg.press("Enter", "Run RA-Config");
  // With Reason for chat highlighted, R is Run RA-Config.
  cfg.press("r", "Run RA-Config");
  // Waits for the utility's title after the external program, so that the check for raconfig.ran
  // comes when the script has finished.
  ASSERT_TRUE(cfg.settle("YAKKA V3.10 -=-")) << cfg.screen();
  EXPECT_TRUE(dir.exists("raconfig.ran"));
  // Back at Run RA-Config: R wraps round to Reason for chat.
  cfg.press("r", "Reason for chat'?");
  cfg.press("Enter", "Run RA-Config");
  // Right from the last title opens the first.
  cfg.press("Escape", "PageTimes");
  cfg.press("End", "PageTimes");
  cfg.press("Enter", "Exit without save");
  cfg.press("Right", "F-Key 10 ");
  cfg.press("Left", "Exit without save");
  cfg.finish("e");
}

// Counts sign changes in 16-bit little-endian samples between two byte offsets. A pure tone
// crosses zero twice per cycle, so the count divided by twice the duration gives its frequency.
int ZeroCrossings(const std::string& wav, size_t from, size_t to) {
  int crossings = 0;
  int16_t last = 0;
  for (size_t i = from; i + 1 < to && i + 1 < wav.size(); i += 2) {
    // The bytes are made unsigned before they are joined; a negative low byte would otherwise
    // spread its sign bits over the high one.
    int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
    if ((sample > 0 && last < 0) || (sample < 0 && last > 0)) ++crossings;
    // Zero samples do not replace the remembered sign, so 5, 0, -5 counts as one crossing. The
    // first sample that is not zero counts as none, since `last` is still 0.
    if (sample != 0) last = sample;
  }
  return crossings;
}

TEST(UtilityE2eTest, SongManager) {
  TempDir dir;
  std::string songs = dir.path() + "/songs";
  mkdir(songs.c_str(), 0755);
  dir.write("songs/a.sng", "TONE 440 50\r\nWAIT 25\r\nTONE 880 10\r\n");
  dir.write("songs/c.sng", "TONE 300 5\r\n");
  dir.write("songs/d.sng", "TONE 300 5\r\n");
  std::string wav = dir.file("song.wav");
  // Sends the speaker's sound to a WAV file, in place of the default "off", so that it can be
  // measured at the end.
  Yakkacfg cfg(dir, {{"YAKKA_SPEAKER", "wav:" + wav}});
  cfg.press("s", "PageTimes");
  cfg.press("Enter", "SongPath");
  cfg.press("p", "Give Song-Path");
  // Looks for the last 10 characters of the path only, "/songs" and the 4 before it, so the check
  // does not need the whole path to be visible.
  cfg.type(songs, songs.substr(songs.size() - 10));
  cfg.press("Enter", "SongPath");
  // Add a.sng, a.sng again and b.sng.
  cfg.press("a", "Give song-filename");
  // The repeated a.sng must not make a second entry, and b.sng is taken although no such file was
  // written. That leaves B.SNG second in the list, where the delete step expects it.
  for (const char* name : {"a.sng", "a.sng", "b.sng"}) {
    cfg.type(name, name);
    cfg.press("Enter", "Give song-filename");
  }
  cfg.press("Escape", "SongPath");
  // Search adds C and D only.
  cfg.press("s", "Press Enter");
  // The directory holds a, c and d; A.SNG is already listed, so the search has two songs to
  // report.
  EXPECT_NE(cfg.screen().find("Found 2 new songs in "), std::string::npos) << cfg.screen();
  cfg.press("Enter", "SongPath");
  // Delete B.SNG, the second entry.
  cfg.press("d", "D.SNG");
  cfg.press("Down", "D.SNG");
  cfg.press("Enter", "Delete B.SNG?");
  cfg.press("Enter", "C.SNG");
  EXPECT_EQ(cfg.screen().find("B.SNG"), std::string::npos);
  cfg.press("Escape", "SongPath");
  // Play A.SNG to its end; the list comes back.
  cfg.press("l", "A.SNG");
  cfg.press("Enter", "Playing ");
  ASSERT_TRUE(cfg.settle("D.SNG", 10s));
  cfg.press("Escape", "SongPath");
  cfg.press("Escape", "PageTimes");
  cfg.press("Escape", "Save changes?");
  cfg.press("y", "Save changes?");  // a hotkey only highlights
  cfg.finish("Enter");

  std::string text = cfg.control_file();
  std::string upper = songs;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(text.find("SONGPATH " + upper + "/\r\n"), std::string::npos) << text;
  // The ";" straight after D.SNG shows that the list ends there, so the deleted B.SNG and the
  // repeated A.SNG are both ruled out.
  EXPECT_NE(text.find("SONG A.SNG\r\nSONG C.SNG\r\nSONG D.SNG\r\n;"), std::string::npos) << text;

  std::string sound = dir.read("song.wav");
  ASSERT_GT(sound.size(), 44u);
  auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(sound[at])); };
  // The sample rate stands at byte 24 of a WAV header, lowest byte first. Three bytes are enough
  // for rates below 16,777,216.
  uint32_t rate = byte(24) | (byte(25) << 8) | (byte(26) << 16);
  ASSERT_GT(rate, 0u);
  // The file is the song alone (0.93 s on the clock's ticks), from its
  // first note: none of the time in the menus before and after it.
  size_t start = 44;
  while (start + 1 < sound.size() && sound[start] == 0 && sound[start + 1] == 0) start += 2;
  EXPECT_EQ(start, 44u);
  // Two bytes a sample times 1.5 seconds, plus the 44-byte header. At 44,100 samples a second the
  // limit is 44 + 132,300 = 132,344 bytes.
  EXPECT_LT(sound.size(), 44 + 2 * rate * 3 / 2) << "more than 1.5 s";
  size_t tenth = 2 * rate / 10;
  // Four tenths of a second from the first note: 440 Hz x 2 crossings x 0.4 s = 352. The margin of
  // 20 lets through about 415 to 465 Hz, so the 880 Hz tone, at 704, could not pass for it.
  int crossings = ZeroCrossings(sound, start, start + 4 * tenth);
  EXPECT_NEAR(crossings, 352, 20) << "0.4 s of 440 Hz";
}

TEST(UtilityE2eTest, SettingsViewShowsTheValues) {
  TempDir dir;
  // One value for each field looked up below. The yell prompt is longer than its place on the
  // screen, to show where it is cut.
  dir.write("YAKKA.CTL",
            "YELLPROMPT Twenty-five characters long\r\nMSGBOARD 42\r\nCAPTURE C.CAP\r\n"
            "FKEY 4 FOUR\r\nTHU 10:00 11:00\r\nSONG A\r\nSONG B\r\n");
  Yakkacfg cfg(dir);
  cfg.press("o", "PageTimes");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("v", "Press enter to continue...");
  auto rows = cfg.session().screen();
  ASSERT_GE(rows.size(), 24u);
  // Reads `len` characters from a row and column counted from 1, as on the screen. Each character
  // that is not ASCII becomes one '?', so columns and length stay in step; a row that ends early
  // gives a shorter result.
  auto at = [&](int row, int col, size_t len) {
    // Rows are UTF-8: the frame characters take three bytes each.
    const std::vector<std::string> characters = Utf8Characters(rows[static_cast<size_t>(row - 1)]);
    std::string out;
    for (size_t i = static_cast<size_t>(col - 1); i < characters.size() && out.size() < len; ++i)
      out += characters[i].size() == 1 ? characters[i][0] : '?';
    return out;
  };
  EXPECT_EQ(at(2, 30, 24), "-=- Current Settings -=-");
  // The prompt is cut after 20 characters. The blank at the end of this and other expected texts
  // proves that the value stops there.
  EXPECT_EQ(at(8, 15, 21), "Twenty-five characte ");
  EXPECT_EQ(at(8, 51, 3), "42 ");
  EXPECT_EQ(at(12, 18, 11), "ON (C.CAP) ");
  EXPECT_EQ(at(11, 51, 2), "2 ");
  EXPECT_EQ(at(16, 51, 5), "FOUR ");
  EXPECT_EQ(at(20, 3, 35), "Page times Thursday : 10:00 - 11:00");
  // Escape does not close this view; Enter does.
  cfg.press("Escape", "Press enter to continue...");
  cfg.press("Enter", "Run RA-Config");
  cfg.press("Escape", "PageTimes");
  cfg.press("q", "PageTimes");
  cfg.press("Enter", "Exit without save");
  cfg.finish("e");
}

}  // namespace
