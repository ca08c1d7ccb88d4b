// Whole pages through the real door: the sysop's console in tmux, the
// caller on a pty at 2400 baud, the host BBS's files built byte by byte and
// the clock set by faketime, so the page hours can be tried at any hour.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBanner = "  YAKKA V3.10";
constexpr const char* kYelling = "Yelling Joe, press a key to quit yelling...";
constexpr const char* kNoResponseSentence = "Sorry, the sysop can only paged between 22:00 and 02:00...";
constexpr const char* kNotAllowedSentence = "Sorry, the sysop can only be paged between 22:00 and 02:00...";
constexpr const char* kLongOffer = "Leave a message to Joe Sysop (";
constexpr const char* kBackToBbs = "Back to the BBS...";

class PagingE2eTest : public ::testing::Test {
 protected:
  PagingE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.page_start = "22:00";
    host_.config.page_end = "02:00";
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.yell_seconds = 2;
    host_.config.max_pages = 3;
    host_.caller.wants_chat = 7;  // the door writes its own byte back
    host_.baud = 2400;
  }

  // Runs the door at `time` (faketime's clock keeps running from there).
  std::unique_ptr<TmuxSession> Start(const std::string& time, const std::string& args = "",
                                     std::map<std::string, std::string> env = {}) {
    host_.write(system_dir_, node_dir_);
    DoorLaunch launch{.node_dir = node_dir_, .system_dir = system_dir_, .line = caller_.slave_path()};
    if (!args.empty()) launch.args = {args};
    launch.faketime = time;
    launch.env = std::move(env);
    return StartDoor(launch);
  }

  void SysFile(const std::string& name, const std::string& bytes) { dir_.write("ra/" + name, bytes); }

  // The caller waits for `text`; the failure shows what came instead.
  void CallerSees(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(CallerSaw(caller_, text, timeout));
  }
  void SysopSees(TmuxSession& session, const std::string& text) { ASSERT_TRUE(SysopSaw(session, text)); }
  // The caller's terminal goes on reading, as a real one does: the door
  // lets its last screen drain before it lets go of the line.
  void Ends(TmuxSession& session) {
    WaitUntil(
        [&] {
          caller_.received(50ms);
          return !session.running();
        },
        10s);
    ASSERT_EQ(session.wait_exit(1s), 0) << session.screen_text();
  }

  // The log's texts without their time stamps.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    if (!dir_.exists("ra/YAKKA.LOG")) return texts;
    const std::string log = dir_.read("ra/YAKKA.LOG");
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      EXPECT_EQ(line.substr(0, 2), "+ ") << line;
      EXPECT_EQ(line.substr(10, 2), "  ") << line;
      texts.push_back(line.size() > 12 ? line.substr(12) : "");
      at = end + 2;
    }
    return texts;
  }
  std::string ExitInfo() { return dir_.read("node/EXITINFO.BBS"); }
  int WantsChat() { return static_cast<uint8_t>(ExitInfo().at(kExitWantsChat)); }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
};

TEST_F(PagingE2eTest, PageHoursAcrossMidnight) {
  const struct {
    const char* time;
    bool inside;
  } cases[] = {
      {"2026-12-19 23:30:00", true},
      {"2026-12-20 01:30:00", true},
      {"2026-12-20 02:01:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    dir_.write("ra/YAKKA.LOG", "");
    caller_.clear_received();
    auto door = Start(c.time);
    CallerSees(kBanner);
    if (c.inside) {
      CallerSees(kYelling);
      const auto yelling = std::chrono::steady_clock::now();
      // The sysop sees who is yelling, and the prompts below the window.
      SysopSees(*door, "Name ...............: Anna Caller");
      SysopSees(*door, "Bleep!");
      CallerSees(kNoResponseSentence);
      SysopSees(*door, kNoResponseSentence);
      EXPECT_GE(std::chrono::steady_clock::now() - yelling, 1900ms);
    } else {
      CallerSees(kNotAllowedSentence);
      EXPECT_EQ(caller_.received().find("Yelling"), std::string::npos);
    }
    CallerSees(kLongOffer);
    caller_.send("n");
    CallerSees(kBackToBbs);
    Ends(*door);
    std::vector<std::string> expected = {"Anna Caller detected in YAKKA"};
    if (c.inside) expected.push_back("No response from sysop");
    expected.push_back("YAKKA Finished");
    EXPECT_EQ(LogTexts(), expected);
    EXPECT_EQ(Le16At(ExitInfo(), kExitPageCount), 1);
    EXPECT_EQ(WantsChat(), 255);
  }
}

TEST_F(PagingE2eTest, IgnoredCallerIsRefused) {
  SysFile("YAKKA.IGN", "Someone Else\r\n  anna CALLER \r\n");
  SysFile("YAKKA.VIP", "Anna Caller\r\n");  // never a VIP when ignored
  auto door = Start("2026-12-19 23:30:00");
  CallerSees("Sorry, you are not allowed to page Joe\r\n\r\n");
  CallerSees("Press a key to continue...");
  SysopSees(*door, "Sorry, you are not allowed to page Joe");
  caller_.send("k");
  CallerSees(kBackToBbs);
  Ends(*door);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA",
                                                  "Anna Caller exists in YAKKA.IGN, ignoring user",
                                                  "YAKKA Finished"}));
}

TEST_F(PagingE2eTest, VipPagesOutsideTheHoursAndBeyondTheLimit) {
  SysFile("YAKKA.VIP", "ANNA CALLER\r\n");
  host_.caller.page_count = 5;
  auto door = Start("2026-12-19 12:00:00");
  CallerSees(kYelling);
  SysopSees(*door, "Anna Caller (VIP)");
  CallerSees(kLongOffer);
  caller_.send("n");
  Ends(*door);
  EXPECT_EQ(Le16At(ExitInfo(), kExitPageCount), 6);
}

TEST_F(PagingE2eTest, PageLimit) {
  // The third page of a call still yells.
  host_.caller.page_count = 2;
  {
    auto door = Start("2026-12-19 23:30:00");
    CallerSees(kYelling);
    CallerSees(kLongOffer);
    caller_.send("n");
    Ends(*door);
    EXPECT_EQ(Le16At(ExitInfo(), kExitPageCount), 3);
  }
  // The fourth is refused, beeping once, with the count.
  host_.caller.page_count = 3;
  dir_.write("ra/YAKKA.LOG", "");
  caller_.clear_received();
  auto door = Start("2026-12-19 23:30:00");
  CallerSees("\aYou have tried to page Joe 4 times now, he isn't availble\r\nat this moment...\r\n");
  CallerSees("\r\nLeave Joe a message (");
  SysopSees(*door, "You have tried to page Joe 4 times now, he isn't availble");
  caller_.send("xN");
  CallerSees(kBackToBbs);
  Ends(*door);
  EXPECT_EQ(caller_.received().find("Yelling"), std::string::npos);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "Maximum number of pages reached",
                                                  "YAKKA Finished"}));
  EXPECT_EQ(Le16At(ExitInfo(), kExitPageCount), 4);
}

TEST_F(PagingE2eTest, PagingOffByPageStatusOrScrollLock) {
  SysFile("YAKKA.VIP", "Anna Caller\r\n");  // a VIP too cannot page while paging is off
  const struct {
    const char* name;
    int page_status;
    const char* locks;
  } cases[] = {{"PAGESTAT.RA 2", 2, ""}, {"Scroll Lock", 1, "scroll"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SysFile("PAGESTAT.RA", BuildPageStat(c.page_status));
    caller_.clear_received();
    auto door = Start("2026-12-19 23:30:00", "", {{"YAKKA_LOCKS", c.locks}});
    CallerSees(kNotAllowedSentence);
    SysopSees(*door, kNotAllowedSentence);
    if (std::string(c.locks) == "scroll") SysopSees(*door, "- PAGING IS TURNED OFF -");
    CallerSees(kLongOffer);
    caller_.send("n");
    Ends(*door);
    EXPECT_EQ(caller_.received().find("Yelling"), std::string::npos);
  }
}

TEST_F(PagingE2eTest, ReasonGivenThenTheSysopAnswers) {
  host_.control_file = "REASON\r\n";
  SysFile("YAKKA.RSN", std::string(162, 'z') + "kept");
  auto door = Start("2026-12-19 23:30:00");
  CallerSees("Reason for chat:");
  // DEL, as most terminals send for Backspace, erases.
  caller_.send("  Need a chaz\x7ft  \r");
  CallerSees(kYelling);
  SysopSees(*door, "Bleep!");
  door->send_keys("Space");
  CallerSees("Hello Anna, this is Joe speaking, what's up?\r\n\r\n");
  CallerSees("ANSI Graphics enabled\r\n");
  // The chat ends on the sysop's Escape; then the finish.
  door->send_keys("Escape");
  CallerSees(kBackToBbs);
  Ends(*door);

  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "Reason for chat: Need a chat",
                                                  "YAKKA Finished"}));
  const std::string rsn = dir_.read("ra/YAKKA.RSN");
  ASSERT_EQ(rsn.size(), 166u);
  const std::string first = " On 19-Dec-2026 at 23:30, Anna Caller from Lund yelled...";
  EXPECT_EQ(static_cast<uint8_t>(rsn[0]), first.size());
  EXPECT_EQ(rsn.substr(1, 80), first + std::string(80 - first.size(), ' '));
  const std::string second = " Reason for chat: Need a chat";
  EXPECT_EQ(static_cast<uint8_t>(rsn[81]), second.size());
  EXPECT_EQ(rsn.substr(82, 80), second + std::string(80 - second.size(), ' '));
  EXPECT_EQ(rsn.substr(162), "kept");
  EXPECT_EQ(WantsChat(), 0);
  EXPECT_EQ(Le16At(ExitInfo(), kExitPageCount), 1);
}

TEST_F(PagingE2eTest, EmptyReasonEndsThePage) {
  host_.control_file = "REASON\r\n";
  auto door = Start("2026-12-19 23:30:00");
  CallerSees("Reason for chat:");
  caller_.send("    \r");
  CallerSees(kBackToBbs);
  Ends(*door);
  EXPECT_EQ(caller_.received().find("Yelling"), std::string::npos);
  EXPECT_FALSE(dir_.exists("ra/YAKKA.RSN"));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "YAKKA Finished"}));
  EXPECT_EQ(WantsChat(), 255);
}

TEST_F(PagingE2eTest, SysopEscapeAbortsAndCallerKeyGivesUp) {
  host_.config.yell_seconds = 60;
  {
    auto door = Start("2026-12-19 23:30:00");
    CallerSees(kYelling);
    SysopSees(*door, "Bleep!");
    door->send_keys("Escape");
    CallerSees("Joe has aborted your call, he cannot be disturbed at this moment...\r\n\r\n");
    CallerSees("Press a key to continue...");
    SysopSees(*door, "Joe has aborted your call");
    caller_.send("k");
    CallerSees(kBackToBbs);
    Ends(*door);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "Yell aborted by sysop",
                                                    "YAKKA Finished"}));
  }
  dir_.write("ra/YAKKA.LOG", "");
  caller_.clear_received();
  auto door = Start("2026-12-19 23:30:00");
  CallerSees(kYelling);
  caller_.send("x");
  CallerSees(kNoResponseSentence, 5s);
  CallerSees(kLongOffer);
  SysopSees(*door, "Leave a message to Joe Sysop");
  caller_.send("n");
  Ends(*door);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "No response from sysop",
                                                  "YAKKA Finished"}));
}

TEST_F(PagingE2eTest, ForcedModeBreaksInWithoutChecksOrReason) {
  host_.control_file = "REASON\r\n";
  SysFile("YAKKA.IGN", "Anna Caller\r\n");
  auto door = Start("2026-12-19 12:00:00", "/f");
  CallerSees("Hello Anna, this is Joe breaking in for a chat...\r\n");
  SysopSees(*door, "Hello Anna, this is Joe breaking in for a chat...");
  door->send_keys("Escape");
  CallerSees("Press [Enter] to continue...\r\n");
  Ends(*door);
  EXPECT_EQ(caller_.received().find("Reason for chat"), std::string::npos);
  EXPECT_FALSE(dir_.exists("ra/YAKKA.RSN"));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Anna Caller detected in YAKKA", "YAKKA Finished"}));
  EXPECT_EQ(WantsChat(), 0);
}

// The sounding stretches of a 16-bit mono WAV file: (first sample, length,
// zero crossings).
struct Stretch {
  size_t start = 0;
  size_t length = 0;
  int crossings = 0;
};

std::vector<Stretch> SoundingStretches(const std::string& wav) {
  std::vector<Stretch> stretches;
  if (wav.size() < 44) return stretches;
  const size_t samples = (wav.size() - 44) / 2;
  auto sample = [&](size_t i) { return Le16At(wav, 44 + 2 * i); };
  Stretch current;
  bool sounding = false;
  int last_sign = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int s = sample(i);
    if (s != 0 && !sounding) {
      current = Stretch{i, 0, 0};
      sounding = true;
      last_sign = s > 0 ? 1 : -1;
    } else if (s == 0 && sounding) {
      current.length = i - current.start;
      stretches.push_back(current);
      sounding = false;
    }
    if (s != 0) {
      const int sign = s > 0 ? 1 : -1;
      if (sign != last_sign) ++current.crossings;
      last_sign = sign;
    }
  }
  return stretches;
}

TEST_F(PagingE2eTest, SongPlaysItsNotesOnTheTick) {
  SysFile("TUNE.SNG", "; a tune\r\nTONE 440 50\r\nWAIT 20\r\ntone 880 30\r\n");
  host_.control_file = "SONG TUNE.SNG\r\n";
  host_.config.yell_seconds = 1;
  const std::string wav = dir_.file("speaker.wav");
  auto door = Start("2026-12-19 23:30:00", "", {{"YAKKA_SPEAKER", "wav:" + wav}});
  CallerSees(kYelling);
  CallerSees("\a\a");  // the bells are the caller's; the song is the sysop's
  CallerSees(kLongOffer);
  caller_.send("n");
  Ends(*door);

  const std::vector<Stretch> stretches = SoundingStretches(dir_.read("speaker.wav"));
  ASSERT_GE(stretches.size(), 2u);
  const double rate = 44100;
  const double tick_ms = 1000 / (1193180.0 / 65536.0);
  constexpr double kLateWakeMs = 80;
  struct Expected {
    double hz;
    int ticks;  // 50/100 s is 9.1 ticks: the note ends on the 10th
  } notes[] = {{440, 10}, {880, 6}};
  for (size_t n = 0; n < 2; ++n) {
    const Stretch& s = stretches[n];
    const double ms = static_cast<double>(s.length) * 1000 / rate;
    // A note starts anywhere within a tick and ends on a tick; a loaded
    // machine may wake the door late, which only lengthens it a little.
    EXPECT_GT(ms, (notes[n].ticks - 1) * tick_ms - 5) << n;
    EXPECT_LE(ms, notes[n].ticks * tick_ms + kLateWakeMs) << n;
    const double hz = s.crossings / 2.0 / (static_cast<double>(s.length) / rate);
    EXPECT_NEAR(hz, notes[n].hz, notes[n].hz * 0.02) << n;
  }
  // The rest between them: 20/100 s is 3.64 ticks, so 4.
  const double rest_ms =
      static_cast<double>(stretches[1].start - stretches[0].start - stretches[0].length) * 1000 / rate;
  EXPECT_GT(rest_ms, 3 * tick_ms - 5);
  EXPECT_LE(rest_ms, 4 * tick_ms + kLateWakeMs);
}

// Alt with a digit is a key like any other: it answers, it is no Escape.
TEST_F(PagingE2eTest, AltDigitAnswersTheYell) {
  host_.config.yell_seconds = 60;
  auto door = Start("2026-12-19 23:30:00");
  CallerSees(kYelling);
  SysopSees(*door, "Bleep!");
  door->send_keys("M-1");
  CallerSees("speaking, what's up?");
  door->send_keys("Escape");
  Ends(*door);
  EXPECT_EQ(caller_.received().find("has aborted your call"), std::string::npos);
}

// The lock lights chase one step a pass, and with a song a pass is one
// note: on a real virtual console the lights step with every note, short
// ones too. The door's console is the virtual console itself; the notes are
// counted in the WAV file of the same run.
TEST_F(PagingE2eTest, LightsStepOncePerNote) {
  const char* vt = "/dev/tty2";
  const int console = open(vt, O_RDWR | O_NOCTTY | O_CLOEXEC);
  char type = 0;
  if (console < 0 || ioctl(console, KDGKBTYPE, &type) != 0) {
    if (console >= 0) close(console);
    GTEST_SKIP() << vt << " is no virtual console here";
  }
  // The console's lock states outlive every door run on it: a Scroll Lock
  // left on by another run would switch paging off here.
  ioctl(console, KDSKBLED, 0);
  SysFile("SHORT.SNG", "TONE 440 20\r\nWAIT 20\r\n");  // four ticks each, shorter than the pace without a song
  host_.control_file = "SONG SHORT.SNG\r\n";
  host_.config.yell_seconds = 3;
  host_.write(system_dir_, node_dir_);
  const std::string wav = dir_.file("speaker.wav");
  ClearStaleFaketimeFiles();
  const pid_t door = StartChild({.argv = {"/usr/bin/faketime", "2026-12-19 23:30:00", std::string(YAKKA_BIN_DIR) + "/yakka"},
                                  .dir = node_dir_,
                                  .fds = {{0, console}, {1, console}},
                                  .files = {{2, dir_.file("stderr")}},
                                  .env = {{"TERM", "linux"},
                                          {"RA", system_dir_},
                                          {"YAKKA_COM1", caller_.slave_path()},
                                          {"YAKKA_SPEAKER", "wav:" + wav}}});
  ASSERT_GE(door, 0);
  CallerSees(kYelling);
  // The pattern of Num, Caps and Scroll Lock at each change.
  int steps = 0;
  char last = -1;
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (caller_.received(0ms).find(kLongOffer) == std::string::npos && std::chrono::steady_clock::now() < until) {
    char flags = 0;
    if (ioctl(console, KDGKBLED, &flags) == 0 && (flags & 7) != 0 && (flags & 7) != last) {
      ++steps;
      last = static_cast<char>(flags & 7);
    }
    std::this_thread::sleep_for(1ms);
  }
  caller_.send("n");
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + 10s;
       waitpid(door, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end;) {
    caller_.received(20ms);
  }
  close(console);
  // Each TONE sounds apart from the next; a WAIT between them is a note too.
  const size_t notes = 2 * SoundingStretches(dir_.read("speaker.wav")).size();
  ASSERT_GE(notes, 8u);
  EXPECT_GE(steps + 2, static_cast<int>(notes)) << steps << " steps for " << notes << " notes";
  EXPECT_LE(steps, static_cast<int>(notes) + 2) << steps << " steps for " << notes << " notes";
}

// The demo system's hour messages hold no line that could read as hour 0's.
TEST_F(PagingE2eTest, DemoHourMessagesAfterMidnight) {
  std::ifstream demo(std::string(YAKKA_SOURCE_DIR) + "/demo/YAKKA.MSG", std::ios::binary);
  std::ostringstream hours;
  hours << demo.rdbuf();
  ASSERT_FALSE(hours.str().empty());
  SysFile("YAKKA.MSG", hours.str());
  auto door = Start("2026-12-20 00:30:00");
  CallerSees(kLongOffer);
  const std::string seen = caller_.received();
  EXPECT_NE(seen.find("\f\x1b[2J\x1b[HThe sysop is not around right now.\r\nLeave a message"), std::string::npos) << seen;
  caller_.send("n");
  Ends(*door);
}

// Keys pressed while a note sounds keep their order and their timing: a
// lone Escape aborts at the end of that note, and a key typed a moment
// after the Escape does not join it into an Alt key that would answer.
TEST_F(PagingE2eTest, EscapeDuringANoteAbortsAtItsEnd) {
  SysFile("LONG.SNG", "TONE 440 300\r\n");
  host_.control_file = "SONG LONG.SNG\r\n";
  host_.config.yell_seconds = 30;
  for (const char* after : {"", "x"}) {
    SCOPED_TRACE(std::string("then: ") + after);
    caller_.clear_received();
    auto door = Start("2026-12-19 23:30:00");
    CallerSees("Bleep!");
    // Well inside the first note, which lasts 3 s.
    std::this_thread::sleep_for(300ms);
    const auto pressed = std::chrono::steady_clock::now();
    door->send_keys("Escape");
    if (*after) {
      std::this_thread::sleep_for(300ms);
      door->send_literal(after);
    }
    CallerSees("Joe has aborted your call", 10s);
    // At the end of the first note, not of the second one.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 4500ms) << "a note late";
    EXPECT_EQ(caller_.received().find("speaking, what's up?"), std::string::npos);
    CallerSees("Press a key to continue...");
    // The sysop's later key, kept in its order, is the key for that prompt.
    if (!*after) caller_.send("k");
    CallerSees(kBackToBbs);
    Ends(*door);
  }
}

// The speaker sounds the tone of the PC timer's divisor (1193280 / f,
// rounded), not the written frequency: 5000 Hz is divisor 239, 4992.4 Hz.
// A long note tells the two apart to a fraction of a hertz.
TEST_F(PagingE2eTest, ToneIsTheTimersDivisorOfTheFrequency) {
  SysFile("HIGH.SNG", "TONE 5000 400\r\n");
  host_.control_file = "SONG HIGH.SNG\r\n";
  host_.config.yell_seconds = 1;
  const std::string wav = dir_.file("speaker.wav");
  auto door = Start("2026-12-19 23:30:00", "", {{"YAKKA_SPEAKER", "wav:" + wav}});
  CallerSees(kLongOffer);
  caller_.send("n");
  Ends(*door);
  const std::vector<Stretch> stretches = SoundingStretches(dir_.read("speaker.wav"));
  ASSERT_GE(stretches.size(), 1u);
  const double hz = stretches[0].crossings / 2.0 / (static_cast<double>(stretches[0].length) / 44100.0);
  EXPECT_NEAR(hz, 1193182.0 / 239, 0.3);
}

}  // namespace
}  // namespace yakka::test
