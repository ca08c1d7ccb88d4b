#include "common/speaker/speaker_vt.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace yakka {

bool IsVirtualConsole(int tty_fd) {
  char type = 0;
  return tty_fd >= 0 && ioctl(tty_fd, KDGKBTYPE, &type) == 0;
}

// KIOCSOUND takes the timer divisor itself, the PC's very one; 0 stops the
// sound. A console without a speaker still answers 0, so there is nothing
// to check.
void VtSpeaker::tone(double hz) { ioctl(fd_, KIOCSOUND, ToneDivisor(hz)); }

VtSpeaker::~VtSpeaker() { ioctl(fd_, KIOCSOUND, 0); }

}  // namespace yakka
