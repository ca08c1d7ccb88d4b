#include "dropfile/hand_off.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/host/dorinfo.h"
#include "common/host/exitinfo.h"
#include "dropfile/work_dir.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

DropInfo Telnet(int handle) {
  DropInfo d;
  d.comm = CommType::kTelnet;
  d.handle = handle;
  d.baud = 0;
  d.node = 2;
  d.user_record = 17;
  d.caller_name = "Anna Caller";
  d.minutes_left = 45;
  d.ansi = true;
  return d;
}

TEST(PlanHandOff, TheLineOfEachKindOfHandOff) {
  DropInfo serial = Telnet(6);
  serial.comm = CommType::kSerial;
  serial.baud = 2400;
  DropInfo local = Telnet(0);
  local.comm = CommType::kLocal;
  DropInfo door_sys = Telnet(-1);
  door_sys.format = DropFormat::kDoorSys;
  door_sys.comm = CommType::kSerial;
  door_sys.com_port = 3;
  door_sys.baud = 19200;
  DropInfo door_sys_com0 = door_sys;
  door_sys_com0.comm = CommType::kLocal;
  door_sys_com0.com_port = 0;
  const Environment none{{}};
  const Environment com0{{"YAKKA_COM0=/dev/pts/9"}};
  const struct {
    const char* name;
    DropInfo info;
    const Environment& env;
    int port;
    int32_t baud;
    std::string variable;  // "NAME=value", or empty for none
    std::optional<StdioLine> stdio = std::nullopt;
  } cases[] = {
      {"telnet without a speed", Telnet(5), none, 1, kHandedOverBaud, "YAKKA_COM1=telnet:fd:5"},
      {"serial handle", serial, none, 1, 2400, "YAKKA_COM1=fd:6"},
      {"local", local, com0, 0, 0, ""},
      {"DOOR.SYS port", door_sys, none, 3, 19200, ""},
      {"DOOR.SYS COM0 without its variable", door_sys_com0, none, 0, 0, ""},
      {"DOOR.SYS COM0 with its variable", door_sys_com0, com0, 0, 19200, ""},
      // The caller on standard input: a terminal is a plain line, whatever
      // the comm type; a socket there speaks telnet when the file says so.
      {"telnet on a terminal", Telnet(-1), none, 1, kHandedOverBaud, "YAKKA_COM1=fd:0", StdioLine{0, false}},
      {"telnet on a socket", Telnet(-1), none, 1, kHandedOverBaud, "YAKKA_COM1=telnet:fd:0", StdioLine{0, true}},
      {"serial on a socket", serial, none, 1, 2400, "YAKKA_COM1=fd:0", StdioLine{0, true}},
      {"DOOR.SYS port on a terminal opened again", door_sys, none, 3, 19200, "YAKKA_COM3=fd:4", StdioLine{4, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HandOff plan = PlanHandOff(c.info, c.env, c.stdio);
    EXPECT_EQ(plan.dorinfo.port, c.port);
    EXPECT_EQ(plan.dorinfo.baud, c.baud);
    EXPECT_EQ(plan.line_variable ? plan.line_variable->first + "=" + plan.line_variable->second : "", c.variable);
    EXPECT_EQ(plan.caller.full_name, "Anna Caller");
    EXPECT_EQ(plan.caller.minutes_left(), 45);
    EXPECT_EQ(plan.caller.page_count, 0);
  }
}

TEST(CheckHandle, MustBeOpenAndForTelnetASocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_NO_THROW(CheckHandle(Telnet(pair[0]), "DOOR32.SYS"));
  EXPECT_THROW(CheckHandle(Telnet(pipe_fds[0]), "DOOR32.SYS"), DropFileError);
  DropInfo serial = Telnet(pipe_fds[0]);
  serial.comm = CommType::kSerial;
  EXPECT_THROW(CheckHandle(serial, "DOOR32.SYS"), DropFileError);
  const int closed = pipe_fds[1];
  close(closed);
  try {
    CheckHandle(Telnet(closed), "/bbs/DOOR32.SYS");
    ADD_FAILURE() << "a closed handle passed";
  } catch (const DropFileError& e) {
    EXPECT_EQ(std::string(e.what()), "/bbs/DOOR32.SYS line 2: handle " + std::to_string(closed) + " is not open");
  }
  DropInfo local = Telnet(closed);
  local.comm = CommType::kLocal;
  EXPECT_NO_THROW(CheckHandle(local, "DOOR32.SYS"));  // a local call has no line
  close(pair[0]);
  close(pair[1]);
  close(pipe_fds[0]);
}

TEST(CallKey, ANewConnectionIsANewCall) {
  int first[2], second[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, first), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, second), 0);
  EXPECT_EQ(CallKey(Telnet(first[0])), CallKey(Telnet(first[0])));
  const int copy = dup(first[0]);
  EXPECT_EQ(CallKey(Telnet(first[0])), CallKey(Telnet(copy)));  // the same socket
  close(copy);
  EXPECT_NE(CallKey(Telnet(first[0])), CallKey(Telnet(second[0])));
  DropInfo other_caller = Telnet(first[0]);
  other_caller.caller_name = "Bo Caller";
  EXPECT_NE(CallKey(Telnet(first[0])), CallKey(other_caller));

  // A serial line's device is the same in every call: the session decides.
  int pty_master = -1, pty_slave = -1;
  ASSERT_EQ(openpty(&pty_master, &pty_slave, nullptr, nullptr, nullptr), 0);
  DropInfo serial = Telnet(pty_slave);
  serial.comm = CommType::kSerial;
  EXPECT_NE(CallKey(serial).key.find(" session " + std::to_string(getsid(0))), std::string::npos)
      << CallKey(serial).key;
  close(pty_master);
  close(pty_slave);

  DropInfo door_sys = Telnet(-1);
  door_sys.format = DropFormat::kDoorSys;
  door_sys.call_time = "21:05";
  DropInfo later = door_sys;
  later.call_time = "22:40";
  EXPECT_NE(CallKey(door_sys), CallKey(later));
  EXPECT_FALSE(CallKey(door_sys).bounded_by_minutes_left);

  // Nothing of the connection tells the calls apart: the minutes left bound
  // the call, and the key is the same in every session.
  DropInfo no_time = door_sys;
  no_time.call_time = "";
  EXPECT_TRUE(CallKey(no_time).bounded_by_minutes_left);
  const CallIdentity on_stdin = CallKey(Telnet(-1), true);
  EXPECT_TRUE(on_stdin.bounded_by_minutes_left);
  EXPECT_EQ(on_stdin.key.find("session"), std::string::npos) << on_stdin.key;
}

class WorkDirTest : public ::testing::Test {
 protected:
  WorkDirTest() : files_(PathResolver(Environment{{}})) {}
  std::string Dir() { return dir_.file("yakka-node2"); }
  int16_t Write(const std::string& key, bool bounded = false, int64_t now = 0, int minutes_left = 45) {
    MakeWorkDir(Dir());
    DropInfo info = Telnet(5);
    info.minutes_left = minutes_left;
    return WriteWorkFiles(files_, Dir(), PlanHandOff(info, Environment{{}}), CallIdentity{key, bounded}, now);
  }
  // The door's run: the count it read plus one, written back.
  void DoorRuns() {
    const std::string path = Dir() + "/EXITINFO.BBS";
    files_.write_all(path, PatchExitInfo(files_.read_all(path), ReadCaller()));
  }
  CallerInfo ReadCaller() { return DecodeExitInfo(files_.read_all(Dir() + "/EXITINFO.BBS")); }

  test::TempDir dir_;
  Files files_;
};

TEST_F(WorkDirTest, TheSameCallKeepsItsPageCountAndANewOneStartsAfresh) {
  EXPECT_EQ(WorkDirFor(Environment{{}}, "/bbs/node2/DOOR32.SYS", 2), "/bbs/node2/yakka-node2");
  EXPECT_EQ(WorkDirFor(Environment{{"YAKKA_WORK_DIR=/var/yakka"}}, "DOOR32.SYS", 7), "/var/yakka/yakka-node7");
  EXPECT_EQ(WorkDirFor(Environment{{}}, "DOOR32.SYS", 1), "./yakka-node1");

  EXPECT_EQ(Write("call A"), 0);
  EXPECT_EQ(ReadCaller().page_count, 1);
  DoorRuns();
  EXPECT_EQ(Write("call A"), 1);
  EXPECT_EQ(ReadCaller().page_count, 2);
  DoorRuns();
  EXPECT_EQ(Write("call B"), 0);
  EXPECT_EQ(ReadCaller().page_count, 1);
  EXPECT_EQ(files_.read_lines(Dir() + "/DORINFO1.DEF").at(3), "COM1");

  struct stat st {};
  ASSERT_EQ(stat(Dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A host that gives every run a new terminal: runs of one user on the node
// are one call until the minutes the previous run had left are over.
TEST_F(WorkDirTest, ABoundedCallLastsItsMinutesLeft) {
  const int64_t start = 1'000'000;
  EXPECT_EQ(Write("anna", true, start, 45), 0);
  DoorRuns();
  EXPECT_EQ(Write("anna", true, start + 10 * 60, 35), 1);  // ten minutes on: 35 left
  DoorRuns();
  EXPECT_EQ(Write("anna", true, start + 45 * 60, 25), 2);  // the very end of the call
  DoorRuns();
  EXPECT_EQ(Write("anna", true, start + 70 * 60 + 1, 45), 0);  // a second past it: a new call
  DoorRuns();
  EXPECT_EQ(Write("bo", true, start + 71 * 60, 45), 0);  // another user on the node since
  DoorRuns();
  EXPECT_EQ(Write("anna", true, start + 72 * 60, 45), 0);
  DoorRuns();
  // The same key unbounded is not the same call as the bounded one.
  EXPECT_EQ(Write("anna", false, start + 73 * 60, 45), 0);
  EXPECT_EQ(files_.read_all(Dir() + "/YAKKA.CALL"), "anna\n");
  files_.write_all(Dir() + "/YAKKA.CALL", "anna\nuntil soon\n");
  EXPECT_EQ(Write("anna", true, start, 45), 0);  // an end that is no number
}

TEST_F(WorkDirTest, ALinkOrAFileInItsPlaceIsRefused) {
  ASSERT_EQ(symlink(dir_.path().c_str(), Dir().c_str()), 0);
  EXPECT_THROW(MakeWorkDir(Dir()), std::runtime_error);
  dir_.write("yakka-node3", "x");
  EXPECT_THROW(MakeWorkDir(dir_.file("yakka-node3")), std::runtime_error);
}

}  // namespace
}  // namespace yakka
