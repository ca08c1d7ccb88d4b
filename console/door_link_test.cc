// yakkacon's link against a door played by a thread on a real Unix socket.
#include "console/door_link.h"

#include <gtest/gtest.h>

#include "common/environment.h"
#include "console/scripted_door_fake.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

using test::HelloOf;
using test::ScriptedDoor;

TEST(DoorLink, OpensOnlyOnAHelloOfItsVersionAndShowsARefusalInUtf8) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ASSERT_FALSE(run.path.empty()) << run.error;
  cp::NodeStatus status;
  status.node = 2;
  status.caller = "Anna";
  struct Case {
    // Written once the console's hello has been read; empty makes the door hang up without a word.
    std::string reply;
    bool opens;
    std::string error;  // found in the error when it does not
  };
  // The version texts hold while kVersion is 1: kVersion + 1 is the 2 in the refusal. Byte 82 is é
  // in code page 437 and C3 A9 in UTF-8, so the third case proves the conversion.
  const Case cases[] = {
      {HelloOf(cp::kVersion) + cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status)), true, ""},
      {HelloOf(cp::kVersion + 1), false, ": the door speaks console protocol version 2, this console 1"},
      {cp::EncodeFrame(cp::FrameType::kBye, "Caf\x82 is full\r\n"), false, "Caf\xC3\xA9 is full"},
      {"", false, ": no door answered"},
  };
  for (const Case& c : cases) {
    // Listens from its constructor on, so Open can connect before the thread accepts. Each round
    // binds node 2's path again, which works because the destructor unlinks it.
    ScriptedDoor door(run.path, 2);
    door.answer(c.reply);
    std::string error;
    std::unique_ptr<DoorLink> link = DoorLink::Open(door.path(), run.access, {}, error);
    EXPECT_EQ(link != nullptr, c.opens) << error;
    if (!c.opens) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.back(), c.error.back());  // no line end left over
      continue;
    }
    // What came with the hello waits as the link's first event.
    std::optional<ConsoleEvent> event = link->wait_event(DoorLink::kTimeoutMs);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, ConsoleEvent::Kind::kStatus);
    EXPECT_EQ(event->status.caller, "Anna");
    // Without `hear` the door hangs up right after its reply, so the end comes behind the status.
    event = link->wait_event(DoorLink::kTimeoutMs);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, ConsoleEvent::Kind::kEnded);
    EXPECT_FALSE(link->open());
  }
}

TEST(DoorLink, TellsTheDoorOfANewTerminalSizeOnce) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ScriptedDoor door(run.path, 2);
  door.answer(HelloOf(cp::kVersion), true);
  std::string error;
  cp::ConsoleHello hello;  // 80 by 25
  std::unique_ptr<DoorLink> link = DoorLink::Open(door.path(), run.access, hello, error);
  ASSERT_TRUE(link) << error;
  EXPECT_TRUE(link->send({80, 25}));
  EXPECT_TRUE(link->send({132, 50}));
  EXPECT_TRUE(link->send({132, 50}));
  // Hanging up ends the door's read loop; heard() joins that thread and would wait forever while
  // the link is open.
  link.reset();
  std::vector<cp::Frame> heard = door.heard();
  // Three sends make one frame: 80 by 25 is what the hello said, and the second 132 by 50 is
  // already known.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].type, cp::FrameType::kResize);
  EXPECT_EQ(cp::DecodeWindowSize(heard[0].payload)->cols, 132);
  EXPECT_EQ(cp::DecodeWindowSize(heard[0].payload)->rows, 50);
}

}  // namespace
}  // namespace yakka
