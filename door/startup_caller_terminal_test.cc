/*
 * Checks the terminal comparison against real ptys and a real socket pair, since the answer
 * depends on device and inode numbers that only the kernel can give. The first test runs a table
 * of line names against one pty slave and one socket; the second fixes how a port number becomes
 * such a name.
 */
#include "door/startup_caller_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/line/line.h"

namespace yakka {
namespace {

// A pty whose slave stands for the door's standard input.
struct Pty {
  Pty() {
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the pty from
    // becoming the test's own controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    // ptsname may reuse its buffer on the next call, so the name is copied; the test below holds
    // two ptys at once.
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  int master = -1, slave = -1;
  std::string path;
};

TEST(CallerOnDoorTerminal, TheLineIsTheTerminalByAnyOfItsNames) {
  Pty door_terminal, other_terminal;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  // A dup has another number but the same socket behind it, hence the same device and inode.
  const int same_socket = dup(sockets[0]);
  const int terminal_again = open(door_terminal.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const std::vector<int> door_fds = {door_terminal.slave, sockets[0]};
  const struct {
    std::string line_name;
    bool same;
  } cases[] = {
      {"/dev/tty", true},
      {"/dev/./tty", true},
      {door_terminal.path, true},
      {"/proc/self/fd/" + std::to_string(door_terminal.slave), true},
      {"fd:" + std::to_string(terminal_again), true},  // opened again: another inode, one device
      {"telnet:fd:" + std::to_string(same_socket), true},
      {"fd:" + std::to_string(same_socket), true},
      {other_terminal.path, false},
      {"fd:" + std::to_string(other_terminal.slave), false},
      {"telnet:fd:" + std::to_string(sockets[1]), false},  // the other end is another socket
      {"fd:x", false},
      {"fd:999", false},
      {"/no/such/device", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LineIsOneOf(c.line_name, door_fds), c.same) << c.line_name;
  close(terminal_again);
  close(same_socket);
  close(sockets[0]);
  close(sockets[1]);
}

TEST(CallerOnDoorTerminal, LineNameIsTheVariableElseTheSerialPort) {
  const Environment env{{"YAKKA_COM2=fd:0"}};
  EXPECT_EQ(LineNameFor(env, 2), "fd:0");
  EXPECT_EQ(LineNameFor(env, 1), "/dev/ttyS0");
  // Port 0 has no name, and LineIsOneOf answers false for an empty one.
  EXPECT_EQ(LineNameFor(env, 0), "");
}

}  // namespace
}  // namespace yakka
