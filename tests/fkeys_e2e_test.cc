// ALT-V and the F-keys through the real door: the sysop breaks in (/F) on a
// console in tmux, the caller is on a pty at 2400 baud, and the F-key
// commands are small scripts that write down the arguments they were given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_harness.h"
#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBrokenIn = "breaking in for a chat...";
constexpr const char* kOneMoment = "One moment, Joe wants to show you something...";
constexpr const char* kNamePrompt = "Joe, give name of file to view:";
constexpr const char* kFinished = "Finished viewing, press a key to continue...";
constexpr const char* kNotice = "The sysop is running a program, please wait...";
constexpr const char* kParameter = "Joe, give *V Parameter: ";
constexpr const char* kPressKey = "Press a key to continue...";

std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class FkeysE2eTest : public ::testing::Test {
 protected:
  FkeysE2eTest() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.baud = 2400;
    // Each argument on a line of its own, so the words can be counted.
    dir_.write("args.sh", "printf '%s\\n' \"$@\" >" + ShellQuote(dir_.file("args.tmp")) + "\nmv " +
                              ShellQuote(dir_.file("args.tmp")) + " " + ShellQuote(dir_.file("args")) + "\n");
    // Gives the caller 77 minutes left in the drop file.
    dir_.write("time.sh", "printf '\\115\\000' | dd of=EXITINFO.BBS bs=1 seek=435 conv=notrunc 2>/dev/null\n");
    const std::string args = "sh " + dir_.file("args.sh");
    host_.control_file = "FKEY 1 " + args + " *U *T *V\r\n" + "FKEY 2 " + args + " *u *v\r\n" +
                         "FKEY 3 sh " + dir_.file("time.sh") + "\r\n" + "FKEY 4 " + args + " *U *U\r\n";
  }

  void Start() {
    host_.write(system_dir_, node_dir_);
    door_ = StartDoor({.node_dir = node_dir_, .system_dir = system_dir_, .line = caller_.slave_path(), .forced = true});
    CallerSees(kBrokenIn);
    SysopSees(kBrokenIn);
  }

  void CallerSees(const std::string& text) { ASSERT_TRUE(CallerSaw(caller_, text)); }
  void SysopSees(const std::string& text) { ASSERT_TRUE(SysopSaw(*door_, text)); }
  // What the caller received after `mark`.
  std::string CallerAfter(const std::string& mark) {
    const std::string& all = caller_.received();
    const size_t at = all.rfind(mark);
    return at == std::string::npos ? "" : all.substr(at + mark.size());
  }

  // ALT-V with the sysop typing `name`.
  void View(const std::string& name) {
    caller_.clear_received();
    door_->send_keys("M-v");
    SysopSees(kNamePrompt);
    CallerSees(kOneMoment);
    door_->send_literal(name);
    door_->send_keys("Enter");
  }
  void BackToChat() {
    CallerSees(kFinished);
    SysopSees(kFinished);
    caller_.send("k");
  }

  // The arguments the F-key script got, once it has run.
  std::vector<std::string> Arguments() {
    const std::string file = dir_.file("args");
    WaitUntil([&] { return std::filesystem::exists(file); }, 10s, 20ms);
    std::vector<std::string> args;
    if (!std::filesystem::exists(file)) return args;
    const std::string text = dir_.read("args");
    std::filesystem::remove(file);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      args.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }
  // The sysop presses an F-key; `answer` goes to the *V question, typed by
  // the caller, or by the sysop when empty.
  std::vector<std::string> RunKey(const std::string& key, const std::string& answer, bool asks = true) {
    caller_.clear_received();
    door_->send_keys(key);
    if (!asks) {
      // No question: straight on to the program.
    } else if (answer.empty()) {
      CallerSees(kParameter);
      door_->send_keys("Enter");
    } else {
      CallerSees(kParameter);
      caller_.send(answer + "\r");
    }
    CallerSees(kNotice);
    std::vector<std::string> args = Arguments();
    SysopSees(kPressKey);
    door_->send_keys("x");
    SysopSees("Minutes Left");
    return args;
  }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
  std::unique_ptr<TmuxSession> door_;
};

TEST_F(FkeysE2eTest, ViewPagesStopsAndFinishes) {
  Start();
  dir_.write("node/22.txt", Numbered(22));
  dir_.write("node/long.txt", Numbered(200));

  View("22.txt");
  CallerSees("line 21\r\n");
  CallerSees("More (");
  SysopSees("More (Y/n)");
  EXPECT_EQ(caller_.received().find("line 22"), std::string::npos);
  door_->send_keys("Enter");
  CallerSees("line 22\r\n");
  BackToChat();
  // The caller saw neither the question nor the name before "Viewing: ".
  const std::string& seen = caller_.received();
  EXPECT_EQ(seen.find("give name"), std::string::npos);
  EXPECT_GT(seen.find("22.txt"), seen.find("Viewing: ")) << seen;

  // The caller's S, typed while the sysop names the file, stops the view
  // after its first line.
  caller_.clear_received();
  door_->send_keys("M-v");
  CallerSees(kOneMoment);
  caller_.send("S");
  SysopSees(kNamePrompt);
  door_->send_literal("long.txt");
  door_->send_keys("Enter");
  BackToChat();
  EXPECT_NE(caller_.received().find("line 1\r\n"), std::string::npos);
  EXPECT_EQ(caller_.received().find("line 2\r\n"), std::string::npos);

  // n at the prompt stops at once.
  View("long.txt");
  CallerSees("More (");
  caller_.send("n");
  BackToChat();
  EXPECT_EQ(caller_.received().find("line 22"), std::string::npos);

  // No such file: the finish line at once.
  View("nothing.txt");
  BackToChat();
  EXPECT_EQ(caller_.received().find("Viewing"), std::string::npos);

  door_->send_keys("Escape");
  EXPECT_EQ(door_->wait_exit(), 0) << door_->screen_text();
}

// Codes the door leaves in the text (a second *U, *V answered with Enter)
// are words as written, whatever files of the node they would match.
TEST_F(FkeysE2eTest, CommandsGetTheCallersDataAndChangeTheTime) {
  host_.caller.full_name = "Anna O'Brien";
  Start();
  dir_.write("node/MAIN.MNU", "");
  dir_.write("node/CALLERS.CSV", "");
  SysopSees("40 Minutes Left");
  EXPECT_EQ(RunKey("F1", ""), (std::vector<std::string>{"Anna", "O'Brien", "40", "*V"}));
  EXPECT_EQ(RunKey("F2", "my  answer"), (std::vector<std::string>{"Anna", "O'Brien", "my", "answer"}));
  EXPECT_EQ(RunKey("F4", "", false), (std::vector<std::string>{"Anna", "O'Brien", "*U"}));

  door_->send_keys("F3");
  CallerSees(kNotice);
  SysopSees(kPressKey);
  door_->send_keys("Enter");
  SysopSees("77 Minutes Left");

  const std::string log = dir_.read("ra/YAKKA.LOG");
  // The log says what the programs got, values as they are.
  const std::string args = "Executing: sh " + dir_.file("args.sh");
  for (const std::string& line : {args + " Anna O'Brien 40 *V\r\n", args + " Anna O'Brien my  answer\r\n",
                                  args + " Anna O'Brien *U\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
  door_->send_keys("Escape");
  EXPECT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  EXPECT_EQ(Le16At(dir_.read("node/EXITINFO.BBS"), kExitMinutesLeft), 77);
}

TEST_F(FkeysE2eTest, HostileNameAndAnswerRunNoCommand) {
  // 35 characters at most in the drop file; the answer up to 60.
  host_.caller.full_name = "x';touch M|$(touch M)`touch M`\"";
  const std::string answer = "\";touch M;'$(touch M)`touch M`|touch M&";
  Start();
  EXPECT_EQ(RunKey("F2", answer), (std::vector<std::string>{"x';touch", "M|$(touch", "M)`touch", "M`\"", "\";touch",
                                                             "M;'$(touch", "M)`touch", "M`|touch", "M&"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("node/M")));
  door_->send_keys("Escape");
  EXPECT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("node/M")));
}

// Inside $(...) and backquotes the shell's quoting starts over, so quotes
// the door might put around a value would not hold there: the name and the
// answer come to the shell as data and stay data at any depth.
TEST_F(FkeysE2eTest, ValuesInsideCommandSubstitutionsStayData) {
  const std::string hostile = "$(touch${IFS}PWNED)";
  host_.caller.full_name = hostile;
  const std::string args = "sh " + dir_.file("args.sh");
  const std::string keys[] = {
      args + " \"$(echo \"*U\")\"",
      args + " \"`echo *U`\"",
      args + " `echo \"*U\"`",
      args + " \"$(echo \"*V\")\"",
      args + " \"`echo *V`\"",
      args + " `echo \"*V\"`",
      args + " \"'*U'\" '\"*V\"'",
      // What a second shell level is handed: the name as it is, for that
      // shell to read as code; the door cannot help it.
      args + " -c \"args.sh *U\"",
      // A second level that takes the values as its arguments is safe.
      "sh -c '" + args + " \"$@\"' sh *U",
      args + " *U *V",
  };
  host_.control_file.clear();
  for (int i = 0; i < 10; ++i) host_.control_file += "FKEY " + std::to_string(i + 1) + " " + keys[i] + "\r\n";
  Start();
  const struct {
    const char* key;
    bool asks;
    std::vector<std::string> expected;
  } cases[] = {
      {"F1", false, {hostile}},
      {"F2", false, {hostile}},
      {"F3", false, {hostile}},
      {"F4", true, {hostile}},
      {"F5", true, {hostile}},
      {"F6", true, {hostile}},
      {"F7", true, {"'" + hostile + "'", "\"" + hostile + "\""}},
      {"F8", false, {"-c", "args.sh " + hostile}},
      {"F9", false, {hostile}},
      {"F10", true, {hostile, hostile}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(RunKey(c.key, hostile, c.asks), c.expected);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("node/PWNED")));
  }
  door_->send_keys("Escape");
  EXPECT_EQ(door_->wait_exit(), 0) << door_->screen_text();
  // The log shows the values as they are, for the sysop to read.
  const std::string log = dir_.read("ra/YAKKA.LOG");
  EXPECT_NE(log.find("Executing: " + args + " " + hostile + " " + hostile + "\r\n"), std::string::npos) << log;
}

// Before the prompt after a command: a line end only where the program
// left the cursor past column 1, then one empty line.
TEST_F(FkeysE2eTest, PromptFollowsTheProgramsLastLineAfterOneEmptyLine) {
  host_.control_file += "FKEY 4 printf abc\r\nFKEY 5 printf 'abc\\n'\r\n";
  Start();
  for (const char* key : {"F4", "F5"}) {
    SCOPED_TRACE(key);
    door_->send_keys(key);
    SysopSees(kPressKey);
    const std::vector<std::string> rows = door_->screen();
    size_t output = rows.size(), prompt = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].rfind("abc", 0) == 0) output = r;
      if (rows[r].rfind(kPressKey, 0) == 0) prompt = r;
    }
    ASSERT_LT(prompt, rows.size()) << door_->screen_text();
    EXPECT_EQ(prompt, output + 2) << door_->screen_text();
    door_->send_keys("x");
    SysopSees("Minutes Left");
  }
  door_->send_keys("Escape");
  EXPECT_EQ(door_->wait_exit(), 0) << door_->screen_text();
}

// A hang-up at that prompt ends the door by itself, on a cleared screen.
TEST(FkeysHangUpE2eTest, HangUpAtThePromptIsCarrierLost) {
  DoorHarness h;
  h.host_.control_file = "FKEY 4 printf 'output of the command\\n'\r\n";
  auto door = h.Start("/F");
  h.CallerSees(kBrokenIn);
  h.SysopSees(*door, kBrokenIn);
  door->send_keys("F4");
  h.SysopSees(*door, kPressKey);
  h.caller_.hang_up();
  h.ExpectEnded(*door, 10s);
  h.ExpectLastWords(*door, "Carrier lost");
  const std::string screen = door->screen_text();
  EXPECT_EQ(screen.find(kPressKey), std::string::npos) << screen;
  EXPECT_EQ(screen.find("output of the command"), std::string::npos) << screen;
}

}  // namespace
}  // namespace yakka::test
