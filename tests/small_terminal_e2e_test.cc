// The door's own terminal when it is smaller than the PC's 80 x 25: at
// 80 x 24 (most terminals' and SSH clients' default) the status bar stays in
// view; smaller, and on a terminal that cannot place the cursor, the sysop
// reads a notice instead of a dark or half screen.
#include <gtest/gtest.h>

#include "tests/door_harness.h"
#include "tests/support/process.h"

namespace yakka::test {
namespace {

class SmallTerminalE2eTest : public ::testing::Test {
 protected:
  std::unique_ptr<TmuxSession> Door(int rows, std::map<std::string, std::string> env = {}) {
    h_.host_.write(h_.system_dir_, h_.node_dir_);
    env.try_emplace("RA", h_.system_dir_);
    env.try_emplace("YAKKA_COM1", h_.caller_.slave_path());
    env.try_emplace("YAKKA_SPEAKER", "off");
    env.try_emplace("YAKKA_LOCKS", "");
    const std::string door = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakka");
    return std::make_unique<TmuxSession>(door + " /F", env, h_.node_dir_, 80, rows);
  }

  DoorHarness h_;
};

TEST_F(SmallTerminalE2eTest, StatusBarStaysInViewAt24Rows) {
  auto door = Door(24);
  h_.CallerSees("breaking in for a chat...");
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> rows = door->screen();
    return rows.size() == 24 && rows[23].find("Anna Caller from Lund at 2400 Baud") != std::string::npos;
  })) << door->screen_text();
  // The screen is the door's as ever, one row up.
  door->send_literal("typed");
  h_.CallerSees("typed");
  EXPECT_TRUE(door->wait_for("typed"));
}

TEST_F(SmallTerminalE2eTest, SmallerOrCursorlessTerminalsGetANotice) {
  {
    auto door = Door(20);
    h_.CallerSees("breaking in for a chat...");
    EXPECT_TRUE(door->wait_for("The sysop's screen needs a terminal of at least 80 x 24;")) << door->screen_text();
    EXPECT_TRUE(door->wait_for("this one is 80 x 20. Make it larger."));
    // Growing the terminal brings the screen.
    door->tmux("resize-window -x 80 -y 25");
    EXPECT_TRUE(door->wait_for("breaking in for a chat...")) << door->screen_text();
    door->send_keys("Escape");
    h_.ExpectEnded(*door);
  }
  h_.caller_.clear_received();
  auto dumb = Door(25, {{"TERM", "dumb"}});
  h_.CallerSees("breaking in for a chat...");
  EXPECT_TRUE(dumb->wait_for("Terminal type 'dumb' cannot place the cursor; the local screen stays dark."))
      << dumb->screen_text();
}

}  // namespace
}  // namespace yakka::test
