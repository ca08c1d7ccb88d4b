/*
 * Checks how a caller is located from drop-file fields, variables and real descriptors. The tests
 * avoid results that depend on what standard input happens to be where they run.
 */
#include "dropfile/stdio_caller.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(CallerOnStdio, WhenTheDropFileGivesNoLineOfItsOwn) {
  DropInfo door32;
  door32.comm = CommType::kTelnet;
  door32.handle = -1;
  DropInfo local = door32;
  local.comm = CommType::kLocal;
  DropInfo handle = door32;
  handle.handle = 7;
  DropInfo door_sys;
  door_sys.format = DropFormat::kDoorSys;
  door_sys.comm = CommType::kSerial;
  door_sys.com_port = 1;
  DropInfo com0 = door_sys;
  com0.com_port = 0;
  // The table below holds references, so these environments and the drop infos above must outlive
  // it.
  const Environment none{{}};
  const Environment com1{{"YAKKA_COM1=/dev/ttyUSB0"}};
  const struct {
    const char* name;
    const DropInfo& info;
    const Environment& env;
    bool forced;
    bool stdio;
  } cases[] = {
      {"handle -1", door32, none, false, true},
      {"local DOOR32.SYS", local, none, false, false},
      {"a handle of its own", handle, none, false, false},
      {"forced", handle, none, true, true},
      {"DOOR.SYS with its port's variable", door_sys, com1, false, false},
      {"DOOR.SYS COM0", com0, none, false, false},
  };
  // No case gets as far as isatty: handle 7 is above the standard descriptors, and the DOOR.SYS
  // cases end at the port number or its variable.
  for (const auto& c : cases) EXPECT_EQ(CallerOnStdio(c.info, c.env, c.forced), c.stdio) << c.name;
}

// A drop file's local mode names the caller's socket (on line 2) or leaves
// the caller on standard input; the sysop's own local mode is never read
// from it.
TEST(CallerOfLocalMode, TheSocketOnLine2IsTheCaller) {
  int pair[2], pipe_fds[2];
  // A pipe gives a valid descriptor that is no socket, so the handle must be judged by its kind,
  // not merely by being open.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(pipe(pipe_fds), 0);
  DropInfo local;
  local.comm = CommType::kLocal;
  local.handle = pair[0];
  EXPECT_EQ(CallerOfLocalMode(local, Environment{{}}), LocalModeCaller::kSocketOfLine2);
  DropInfo pipe_handle = local;
  pipe_handle.handle = pipe_fds[0];
  EXPECT_NE(CallerOfLocalMode(pipe_handle, Environment{{}}), LocalModeCaller::kSocketOfLine2);
  EXPECT_NE(CallerOfLocalMode(pipe_handle, Environment{{}}), LocalModeCaller::kNotAsked);
  DropInfo telnet = local;
  telnet.comm = CommType::kTelnet;
  EXPECT_EQ(CallerOfLocalMode(telnet, Environment{{}}), LocalModeCaller::kNotAsked);

  DropInfo com0;
  com0.format = DropFormat::kDoorSys;
  com0.handle = pair[0];  // a DOOR.SYS names no handle
  EXPECT_NE(CallerOfLocalMode(com0, Environment{{}}), LocalModeCaller::kSocketOfLine2);
  EXPECT_NE(CallerOfLocalMode(com0, Environment{{}}), LocalModeCaller::kNotAsked);
  // The variable alone turns COM0 into a line of its own; its value is not examined here, and
  // descriptor 7 need not be open.
  EXPECT_EQ(CallerOfLocalMode(com0, Environment{{"YAKKA_COM0=telnet:fd:7"}}), LocalModeCaller::kNotAsked);
  com0.com_port = 1;
  EXPECT_EQ(CallerOfLocalMode(com0, Environment{{}}), LocalModeCaller::kNotAsked);
  for (int fd : {pair[0], pair[1], pipe_fds[0], pipe_fds[1]}) close(fd);
}

}  // namespace
}  // namespace yakka
