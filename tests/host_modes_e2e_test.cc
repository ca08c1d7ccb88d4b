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
      KeyAtTheYell(*caller, key);
    }
  }
}

TEST_F(HostModesE2eTest, TheSysopAnswersOnYakkaconAndNoCallerKeyActsAsTheSysopsInTheChat) {
  for (const HostMode& mode : HostModes()) {
    SCOPED_TRACE(mode.name);
    dir_.write("ra/YAKKA.LOG", "");
    auto caller = RunMode(mode);
    auto console = AnsweredOnYakkacon(*caller);
    EveryKeyIsTheCallersInTheChat(*caller, *console);
    console->send_keys("Escape");
    CallerSees(*caller, kBackToBbs);
    EXPECT_EQ(caller->wait_exit(), 0);
    EXPECT_NE(Log().find(kNoLocalConsolePrefix), std::string::npos) << Log();
  }
}

}  // namespace
}  // namespace yakka::test
