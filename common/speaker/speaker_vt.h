// The PC speaker of a Linux virtual console, through its tone ioctl.
#pragma once

#include "common/speaker/speaker.h"

namespace yakka {

// The PC speaker of a Linux virtual console.
class VtSpeaker : public Speaker {
 public:
  explicit VtSpeaker(int tty_fd) : fd_(tty_fd) {}
  ~VtSpeaker() override;
  void tone(double hz) override;

 private:
  int fd_;
};

bool IsVirtualConsole(int tty_fd);

}  // namespace yakka
