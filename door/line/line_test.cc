/*
 * Checks which kind of line OpenLine() makes from a port number and the YAKKA_COM variables, and
 * which values give none. Real ptys, sockets and a pipe stand behind some of the values, so the
 * outcome rests on what a descriptor is and not only on the text. The local line is checked as
 * well, which needs no descriptor at all.
 */
#include <gtest/gtest.h>

#include "door/line/line.h"
#include "door/line/line_fd.h"
#include "door/line/line_telnet.h"
#include "door/line/line_test_peer.h"
#include "door/line/line_tty.h"

namespace yakka {
namespace {

using linetest::Peer;

Environment Env(std::vector<std::string> strings) { return Environment{std::move(strings)}; }

TEST(OpenLine, ComNNamesTheLineOfPortN) {
  // The peers are declared before the lines, so the lines are destroyed first, while the other
  // ends still exist.
  Peer pty = Peer::Pty();
  Peer sockets = Peer::Sockets();
  Peer telnet = Peer::Sockets();
  Environment env = Env({"YAKKA_COM1=" + pty.path(), "YAKKA_COM2=fd:" + std::to_string(sockets.door_fd()),
                         "YAKKA_COM3=telnet:fd:" + std::to_string(telnet.door_fd())});
  auto com1 = OpenLine(env, 1, 38400);
  auto com2 = OpenLine(env, 2, 38400);
  auto com3 = OpenLine(env, 3, 38400);
  ASSERT_TRUE(com1 && com2 && com3);
  EXPECT_NE(dynamic_cast<TtyLine*>(com1.get()), nullptr);
  EXPECT_NE(dynamic_cast<SocketLine*>(com2.get()), nullptr);
  EXPECT_NE(dynamic_cast<TelnetLine*>(com3.get()), nullptr);
  com1->send("1");
  com2->send("2");
  EXPECT_EQ(pty.read_for(1), "1");
  EXPECT_EQ(sockets.read_for(1), "2");
}

TEST(OpenLine, BadValuesGiveNoLine) {
  int pipe_fds[2];
  // A pipe end is an open descriptor but neither a tty nor a socket, so it is refused for its kind
  // and not for its number.
  ASSERT_EQ(pipe(pipe_fds), 0);
  Peer pty = Peer::Pty();
  const std::string bad[] = {
      "",        "/nonexistent/ttyS0",  "/dev/null", "fd:",  "fd:abc", "fd:-1", "fd:999999",
      "fd:" + std::to_string(pipe_fds[0]), "telnet:fd:", "telnet:fd:x",
      "telnet:fd:" + std::to_string(pty.door_fd()), "telnet:" + pty.path(),
  };
  for (const std::string& value : bad)
    EXPECT_FALSE(OpenLine(Env({"YAKKA_COM1=" + value}), 1, 2400)) << value;
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(OpenLine, ComZeroIsTheLineItsVariableNames) {
  Peer telnet = Peer::Sockets();
  auto line = OpenLine(Env({"YAKKA_COM0=telnet:fd:" + std::to_string(telnet.door_fd())}), 0, 38400);
  ASSERT_TRUE(line);
  EXPECT_NE(dynamic_cast<TelnetLine*>(line.get()), nullptr);
}

TEST(OpenLine, WithoutTheVariableThereIsNoComZero) {
  EXPECT_FALSE(OpenLine(Env({}), 0, 2400));
  EXPECT_FALSE(OpenLine(Env({}), -3, 2400));
  EXPECT_FALSE(OpenLine(Env({}), 99, 2400));  // /dev/ttyS98 is not there
}

TEST(LocalLine, TouchesNothing) {
  auto line = OpenLocalLine();
  line->send("ignored");
  line->set_dtr(false);
  // Dropping DTR leaves the carrier up, as there is no caller to hang up on.
  EXPECT_TRUE(line->carrier());
  EXPECT_EQ(line->received(), 0);
  EXPECT_FALSE(line->has_received());
  EXPECT_EQ(line->poll_fd(), -1);
  line->release();
}

}  // namespace
}  // namespace yakka
