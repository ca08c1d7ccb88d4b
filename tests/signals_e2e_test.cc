// The signals a sysop's system sends (SIGTERM at shutdown, SIGHUP when the
// sysop's terminal goes, SIGINT from Ctrl-C or kill -INT) to each program:
// the sysop's terminal comes back restored and no file is left half
// written.
#include <fcntl.h>

#include <fstream>
#include <regex>

#include "tests/door_harness.h"
#include "tests/support/process.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;

const struct {
  const char* name;
  int number;
} kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

// Every line of the log is whole: "+ hh:mm:ss  text" and CR LF.
void ExpectWholeLogLines(const std::string& log) {
  static const std::regex line(R"((\+ \d\d:\d\d:\d\d  [^\r\n]*\r\n)*)");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST(SignalsE2eTest, DoorAtTheReasonPromptAndInTheYell) {
  const struct {
    const char* stage;
    std::string control_file;
    std::string caller_sees;
  } stages[] = {
      {"reason prompt", "REASON\r\n", "Reason for chat:"},
      {"yell", "REASON\r\n", "Yelling Joe"},
  };
  for (const auto& stage : stages) {
    for (const auto& signal : kSignals) {
      SCOPED_TRACE(std::string(stage.stage) + ", " + signal.name);
      DoorHarness h;
      h.host_.control_file = stage.control_file;
      h.host_.config.yell_seconds = 60;
      auto door = h.Start();
      const std::string exit_info = h.ExitInfo();
      h.CallerSees("Reason for chat:");
      if (std::string(stage.stage) == "yell") h.caller_.send("about the files\r");
      h.CallerSees(stage.caller_sees);
      const pid_t pid = WaitForProgram(h.node_dir_, "yakka");
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, signal.number), 0);
      ASSERT_NE(door->wait_exit(10s), -1) << DoorHarness::History(*door);
      h.ExpectTerminalRestored(*door);
      h.ExpectNoProcessLeft();
      EXPECT_EQ(h.ExitInfo(), exit_info);
      ExpectWholeLogLines(h.dir_.read("ra/YAKKA.LOG"));
      if (h.dir_.exists("ra/YAKKA.RSN")) {
        EXPECT_EQ(h.dir_.read("ra/YAKKA.RSN").size(), 162u);
      }
    }
  }
}

TEST(SignalsE2eTest, UtilityLeavesTheControlFileAsItWas) {
  for (const auto& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    TempDir dir;
    const std::string control = "; by hand\r\nMSGBOARD 7\r\nSONG A.SNG\r\n";
    dir.write("YAKKA.CTL", control);
    const std::string program = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacfg");
    const std::string script = program + "; stty -a > " + ShellQuote(dir.file("stty.txt"));
    TmuxSession cfg("sh -c " + ShellQuote(script), {{"RA", dir.path() + "/"}, {"YAKKA_SPEAKER", "off"}},
                    dir.path());
    ASSERT_TRUE(cfg.wait_for("YAKKA Configuration Utility V3.10")) << cfg.screen_text();
    // A change made but not saved: the file must not take it half.
    cfg.send_keys("Right");
    const pid_t pid = WaitForProgram(dir.path(), "yakkacfg");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal.number), 0);
    ASSERT_NE(cfg.wait_exit(10s), -1) << cfg.screen_text();
    EXPECT_EQ(cfg.tmux("display -p -t 0 '#{alternate_on}'"), "0\n");
    const std::string stty = dir.read("stty.txt");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_EQ(dir.read("YAKKA.CTL"), control);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"YAKKA.CTL", "stty.txt"}));
  }
}

// The resident copy: it has left the sysop's terminal, so SIGHUP (the
// terminal it was started from closing) keeps it; SIGTERM and SIGINT end
// it, also in the middle of a pop-up, with the screen put back whole.
class ResidentSignals {
 public:
  ResidentSignals() {
    static int counter = 0;
    id_ = "YAKKATSR-signals-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    screen_ = std::string{25, 80, 0, 0};
    for (int i = 0; i < 2000; ++i) screen_ += std::string{static_cast<char>('a' + i % 26), 0x17};
    dir_.write("vcsa", screen_);
    dir_.write("YAKKA.RSN", std::string(1, 5) + "First" + std::string(75, ' ') + std::string(1, 6) + "Second" +
                                std::string(74, ' '));
  }
  ~ResidentSignals() {
    Run("/U");
    if (pid_t pid = Pid(); pid > 0) kill(pid, SIGKILL);
  }

  std::string Run(const std::string& args) const {
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && env YAKKATSR_ID=" + ShellQuote(id_) +
                      " YAKKATSR_SCREEN=" + ShellQuote(dir_.file("vcsa")) + " YAKKATSR_KEYBOARD= RA=" +
                      ShellQuote(dir_.path() + "/") + " " + ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkatsr") +
                      " " + args + " </dev/null 2>&1")
        .out;
  }
  // The process that holds the resident copy's socket; 0 when none does.
  pid_t Pid() const { return ResidentViewerPid(id_); }
  bool Gone(pid_t pid) const {
    return WaitUntil(
        [&] {
          std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
          std::string stat((std::istreambuf_iterator<char>(in)), {});
          const size_t paren = stat.rfind(')');
          return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
        },
        10s, 10ms);
  }

  TempDir dir_;
  std::string id_;
  std::string screen_;
};

TEST(SignalsE2eTest, ResidentCopy) {
  for (const auto& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    ResidentSignals tsr;
    // Installed from a real terminal, which it leaves as it found it.
    const std::string program = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkatsr");
    TmuxSession tmux("sh -c " + ShellQuote(program + " 9; stty -a > stty.txt; echo installed"),
                     {{"YAKKATSR_ID", tsr.id_}, {"YAKKATSR_SCREEN", tsr.dir_.file("vcsa")},
                      {"YAKKATSR_KEYBOARD", ""}, {"RA", tsr.dir_.path() + "/"}},
                     tsr.dir_.path());
    ASSERT_TRUE(tmux.wait_for("installed")) << tmux.screen_text();
    const pid_t pid = tsr.Pid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(tsr.dir_.read("stty.txt").find(" icanon"), std::string::npos);

    // Popped up: rows 24 and 25 of the screen hold the reason.
    tsr.Run("--pop");
    ASSERT_NE(tsr.dir_.read("vcsa"), tsr.screen_);
    ASSERT_EQ(kill(pid, signal.number), 0);
    if (signal.number == SIGHUP) {
      std::this_thread::sleep_for(300ms);  // long enough to have ended if it were going to
      EXPECT_EQ(tsr.Pid(), pid) << "the resident copy ended on SIGHUP";
      EXPECT_NE(tsr.Run("").find("YAKKATSR is already installed"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(tsr.Gone(pid));
    EXPECT_EQ(tsr.dir_.read("vcsa"), tsr.screen_) << "the screen was not put back";
    EXPECT_EQ(tsr.dir_.read("YAKKA.RSN").size(), 162u);
    EXPECT_NE(tsr.Run("/U").find("YAKKATSR is not installed"), std::string::npos);
  }
}

}  // namespace
}  // namespace yakka::test
