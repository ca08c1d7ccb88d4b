/*
 * Checks the parser on its own, then the locks behind it in three settings: no terminal, a
 * pseudo-terminal and a real console. The first two must end up with kept states, while the last
 * is skipped where /dev/tty1 cannot be opened or is no console.
 */
#include "common/keyboard/keyboard_locks.h"
#include "common/keyboard/keyboard_locks_vt.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace yakka {
namespace {

LockStates States(bool insert, bool caps, bool num, bool scroll) {
  return LockStates{insert, caps, num, scroll};
}

TEST(KeyboardLocks, ParseLockStates) {
  struct Case {
    const char* text;
    LockStates states;
  } cases[] = {
      {"", States(false, false, false, false)},
      {"scroll", States(false, false, false, true)},
      {"NUM,Caps", States(false, true, true, false)},
      {" insert ; scrolllock|capslock numlock ", States(true, true, true, true)},
      {"shift,alt,scrollx", States(false, false, false, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLockStates(c.text), c.states) << c.text;
}

TEST(KeyboardLocks, KeptStatesStartFromTheSettingAndFollowSet) {
  // Descriptor -1 is turned down before any ioctl, so the kept states are what is tested, whatever
  // machine runs this.
  auto locks = OpenKeyboardLocks(-1, "scroll");
  EXPECT_EQ(locks->read(), States(false, false, false, true));
  locks->set(States(true, true, false, false));
  EXPECT_EQ(locks->read(), States(true, true, false, false));
}

TEST(KeyboardLocks, APtyIsNoVirtualConsole) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // A pty has no keyboard type to report, so KDGKBTYPE fails and the result is null.
  EXPECT_EQ(OpenVtKeyboardLocks(slave, {}), nullptr);
  auto locks = OpenKeyboardLocks(slave, "caps");
  EXPECT_EQ(locks->read(), States(false, true, false, false));
  ::close(master);
  ::close(slave);
}

// On a real virtual console the kernel's flags are used, or, where it
// refuses (not our controlling VT), kept ones: either way a set reads back.
TEST(KeyboardLocks, VirtualConsoleRoundTrip) {
  int fd = ::open("/dev/tty1", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no virtual console to test on";
  auto locks = OpenVtKeyboardLocks(fd, States(true, false, false, false));
  if (!locks) {
    ::close(fd);
    GTEST_SKIP() << "/dev/tty1 is no virtual console";
  }
  LockStates original = locks->read();
  EXPECT_TRUE(original.insert);  // the kernel has no Insert lock: kept
  // The two sets are opposites, so each of the four flags is seen both on and off.
  for (LockStates s : {States(false, true, false, true), States(true, false, true, false)}) {
    locks->set(s);
    EXPECT_EQ(locks->read(), s);
  }
  // The console's flags outlive the test, so they are put back.
  locks->set(original);
  ::close(fd);
}

}  // namespace
}  // namespace yakka
