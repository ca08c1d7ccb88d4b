/*
 * Checks CallerOnStdio with a table of drop files and environments.
 */
#include "dropfile/stdio_caller.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(CallerOnStdio, WhenTheDropFileGivesNoLineOfItsOwn) {
  // The format is left at DropInfo's default here; `door_sys` sets its own.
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
  const Environment none{{}};
  const Environment com1{{"YAKKA_COM1=/dev/ttyUSB0"}};
  // No case gets as far as isatty, so the results do not depend on where the test runs: handle 7
  // is above 2, COM0 is no port, and COM1 has its variable.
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
  for (const auto& c : cases) EXPECT_EQ(CallerOnStdio(c.info, c.env, c.forced), c.stdio) << c.name;
}

}  // namespace
}  // namespace yakka
