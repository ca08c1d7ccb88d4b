// Every door entry of docs/examples under every way the stand-in host runs
// it (ENiGMA½'s two, WWIV 5's three), the entries as shipped with only the
// paths changed: the caller is asked the reason, the sysop answers from
// yakkacon, the door logs that it has no local console, and none of the
// keys a sysop's keyboard also makes acts as the sysop's when the caller
// sends it, at the yell or in the chat.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_entry_fixture.h"

namespace yakka::test {
namespace {

class HostModesE2eTest : public HostEntryTest {};

TEST_F(HostModesE2eTest, NoCallerKeyAnswersTheYellUnderAnyHost) {
  for (const HostMode& mode : HostModes()) {
    for (const CallerKey& key : kCallerKeys) {
      SCOPED_TRACE(std::string(mode.name) + ", " + key.name);
      auto caller = RunMode(mode);
      PageTheSysop(*caller);
      caller->send(key.bytes);
      CallerSees(*caller, kOffer);
      caller->send("n");
      CallerSees(*caller, kBackToBbs);
      EXPECT_EQ(caller->wait_exit(), 0);
      EXPECT_EQ(caller->received().find(kAnswered), std::string::npos) << caller->received();
      EXPECT_FALSE(dir_.exists("SHELL-RAN"));
    }
  }
}

TEST_F(HostModesE2eTest, TheSysopAnswersOnYakkaconAndNoCallerKeyActsAsTheSysopsInTheChat) {
  for (const HostMode& mode : HostModes()) {
    SCOPED_TRACE(mode.name);
    dir_.write("ra/YAKKA.LOG", "");
    auto caller = RunMode(mode);
    PageTheSysop(*caller);
    ASSERT_TRUE(WaitUntil([&] { return List().find("YELLING") != std::string::npos; })) << List();
    auto console = Console();
    Sees(*console, "Bleep!");
    console->send_keys("Space");
    CallerSees(*caller, kAnswered);
    int row = 0;
    for (const CallerKey& key : kCallerKeys) {
      SCOPED_TRACE(key.name);
      // The tag's first character may end the caller's escape sequence.
      const std::string tag = "~" + std::to_string(++row) + "k";
      caller->send(key.bytes);
      caller->send(tag);
      Sees(*console, tag.substr(1));
      EXPECT_TRUE(caller->running());
    }
    EXPECT_EQ(caller->received().find(kBackToBbs), std::string::npos);
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
    console->send_literal("still here");
    CallerSees(*caller, "still here");
    console->send_keys("Escape");
    CallerSees(*caller, kBackToBbs);
    EXPECT_EQ(caller->wait_exit(), 0);
    EXPECT_NE(Log().find(kNoLocalConsolePrefix), std::string::npos) << Log();
  }
}

}  // namespace
}  // namespace yakka::test
