/*
 * Checks at the far end of a socket which bytes a form feed becomes in either ANSI mode.
 */
#include <gtest/gtest.h>

#include "door/line/line_clear.h"
#include "door/line/line_fd.h"
#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

TEST(AnsiClearLine, FormFeedsGetTheAnsiClearWhileAnsiIsOn) {
  linetest::Peer peer = linetest::Peer::Sockets();
  bool ansi = true;
  AnsiClearLine line(OpenFdLine(std::to_string(peer.door_fd())), ansi);
  line.send("a\fb\f");
  const std::string cleared = "a\f\x1b[2J\x1b[Hb\f\x1b[2J\x1b[H";
  EXPECT_EQ(peer.read_for(cleared.size()), cleared);
  // The line holds a reference to this variable, so the change counts from the next send().
  ansi = false;  // the sysop switched ANSI off
  line.send("a\fb");
  EXPECT_EQ(peer.read_for(3), "a\fb");
}

}  // namespace
}  // namespace yakka
