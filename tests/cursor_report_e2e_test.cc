// The door asks the sysop's terminal where an F-key program left the
// cursor. Here the test is that terminal (a pty it owns): it answers late,
// as over a slow link, very late, or never; none of that may count as the
// sysop's key, and the prompt after the program stands one empty line
// below the program's last line either way.
#include <string>
#include <thread>

#include "tests/door_harness.h"
#include "tests/support/sysop_pty.h"

namespace yakka::test {
namespace {

constexpr const char* kBrokenIn = "breaking in for a chat...";
constexpr const char* kPressKey = "Press a key to continue...";
constexpr const char* kAsk = "\x1b[6n";
// The door takes the terminal back: curses enters the alternate screen.
constexpr const char* kTakenBack = "\x1b[?1049h";
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kF5 = "\x1b[15~";

class CursorReportE2eTest : public ::testing::Test {
 protected:
  CursorReportE2eTest() {
    h_.host_.control_file = "FKEY 4 printf abc\r\nFKEY 5 printf 'abc\\n'\r\n";
    h_.host_.write(h_.system_dir_, h_.node_dir_);
  }
  std::map<std::string, std::string> Env() {
    return {{"RA", h_.system_dir_},   {"YAKKA_COM1", h_.caller_.slave_path()},
            {"YAKKA_SPEAKER", "off"}, {"YAKKA_LOCKS", ""},
            {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"},
            {"LC_ALL", "C.UTF-8"}};
  }
  void Start() {
    sysop_ = std::make_unique<SysopPty>(h_.node_dir_, Env(), "/F");
    h_.CallerSees(kBrokenIn);
    ASSERT_TRUE(sysop_->wait_for(kTakenBack));
  }
  // The sysop presses `key`; the program has run and the door asked.
  void RunKey(const char* key) {
    const int asked = Occurrences(sysop_->output(), kAsk);
    const int prompts = Occurrences(sysop_->output(), kPressKey);
    sysop_->type(key);
    ASSERT_TRUE(sysop_->wait_for(kAsk, asked + 1));
    ASSERT_TRUE(sysop_->wait_for(kPressKey, prompts + 1));
  }
  // The sysop's `key` ends the prompt and the door takes the terminal back.
  void Continue(const std::string& key) {
    const int taken = Occurrences(sysop_->output(), kTakenBack);
    sysop_->type(key);
    ASSERT_TRUE(sysop_->wait_for(kTakenBack, taken + 1));
  }
  void End() {
    sysop_->type("\x1b");
    EXPECT_EQ(sysop_->wait_exit(), 0);
  }

  DoorHarness h_;
  std::unique_ptr<SysopPty> sysop_;
};

TEST_F(CursorReportE2eTest, LateAnswersAreNeitherTheKeyNorChatText) {
  Start();
  h_.caller_.clear_received();
  // Over a slow link the answer comes after the door stopped waiting and
  // showed the prompt: the key after it is still the prompt's.
  RunKey(kF4);
  sysop_->type("\x1b[3;4R");
  Continue("z");
  // Later still, after the door has its screen again: an answer whose
  // column would read as Alt-F3 is dropped, with no beep.
  RunKey(kF4);
  Continue("z");
  const size_t mark = sysop_->output().size();
  sysop_->type("\x1b[5;10R");
  sysop_->type("y");
  h_.CallerSees("y");
  EXPECT_EQ(h_.caller_.received().find('z'), std::string::npos) << h_.caller_.received();
  // A BEL that ends an operating-system command (the screen's colour reset
  // when the door takes its terminal back, which may come after the mark)
  // is no beep.
  std::string after = sysop_->output().substr(mark);
  for (size_t osc; (osc = after.find("\x1b]")) != std::string::npos;) {
    const size_t end = after.find('\a', osc);
    after.erase(osc, end == std::string::npos ? std::string::npos : end - osc + 1);
  }
  EXPECT_EQ(after.find('\a'), std::string::npos) << testing::PrintToString(sysop_->output().substr(mark));
  End();
}

TEST_F(CursorReportE2eTest, AnswerSplitAcrossReadsIsTakenWhole) {
  Start();
  h_.caller_.clear_received();
  RunKey(kF4);
  // The halves of the answer as a slow link delivers them: how far apart
  // is the point, not a wait for the door.
  sysop_->type("\x1b[3;");
  std::this_thread::sleep_for(150ms);
  sysop_->type("4R");
  Continue("z");
  sysop_->type("y");
  h_.CallerSees("y");
  EXPECT_EQ(h_.caller_.received().find('z'), std::string::npos) << h_.caller_.received();
  End();
}

// What the terminal shows of the program's screen, rendered by tmux from
// the bytes the door and the program wrote: from the door's clearing of
// the screen before the program up to the prompt.
std::vector<std::string> ProgramScreen(const std::string& written, TempDir& dir) {
  const size_t prompt = written.rfind(kPressKey);
  const size_t clear = written.rfind("\x1b[2J\x1b[H", prompt);
  if (prompt == std::string::npos || clear == std::string::npos) return {};
  std::string bytes = written.substr(clear, prompt + std::string(kPressKey).size() - clear);
  for (size_t at; (at = bytes.find(kAsk)) != std::string::npos;) bytes.erase(at, std::string(kAsk).size());
  dir.write("screen.bin", bytes);
  TmuxSession shown("cat screen.bin; sleep 60", {}, dir.path());
  if (!shown.wait_for(kPressKey)) return {};
  return shown.screen();
}

// A terminal that never answers: without the column, the prompt still
// comes after one empty line below the program's last line, whether that
// line ended or not.
TEST_F(CursorReportE2eTest, PromptAfterOneEmptyLineWithoutAnAnswer) {
  Start();
  for (const char* key : {kF4, kF5, kF4}) {
    SCOPED_TRACE(key == kF5 ? "abc with a line end" : "abc");
    RunKey(key);
    TempDir dir;
    const std::vector<std::string> rows = ProgramScreen(sysop_->output(), dir);
    size_t output = rows.size(), prompt = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].rfind("abc", 0) == 0) output = r;
      if (rows[r].rfind(kPressKey, 0) == 0) prompt = r;
    }
    ASSERT_LT(prompt, rows.size());
    EXPECT_EQ(prompt, output + 2);
    Continue("x");
  }
  End();
}

}  // namespace
}  // namespace yakka::test
