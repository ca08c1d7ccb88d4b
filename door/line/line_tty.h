// The caller on a tty: a serial port with modem lines (carrier = DCD,
// hang-up = DTR lowered) or another tty such as a pty (carrier = the other
// side is still there, hang-up = our side closed).
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "door/line/line.h"
#include "door/line/line_io.h"

namespace yakka {

// The termios speed for a caller's baud rate: the rate itself when it is a
// standard one, else the nearest lower standard rate; rates below every
// standard one get 19200, what the FOSSIL set for a rate it did not know.
speed_t TtySpeedFor(int32_t baud);

class TtyLine : public Line {
 public:
  // Opens the device at `path`; nullptr when it cannot be opened, is no
  // tty, or will not take raw 8N1.
  static std::unique_ptr<TtyLine> Open(const std::string& path, int32_t baud);
  // Takes over a tty descriptor the BBS handed down, at the speed the BBS
  // set; its settings are given back at release, the descriptor stays open.
  static std::unique_ptr<TtyLine> Adopt(int fd);
  ~TtyLine() override;

  void send(std::string_view bytes) override;
  uint8_t received() override;
  bool has_received() override;
  bool ready() override;
  bool holds_cr() override { return input_.holds_cr(); }
  std::string_view waiting() override;
  void take(size_t count) override { input_.buffer().skip(count); }
  bool carrier() override;
  void set_dtr(bool raise) override;
  int poll_fd() const override { return fd_; }
  void release() override;
  void wait_sent(int max_ms) override;
  void hand_over() override;
  void take_back() override;

  bool has_modem_lines() const { return modem_; }

 private:
  TtyLine(int fd, bool owned) : fd_(fd), owned_(owned) {}
  bool set_up(bool set_speed, int32_t baud);
  // `deciding`: a CR held at the end of the buffer waits for what belongs
  // to it when nothing else is left.
  void fill(bool deciding);
  void close_fd();

  int fd_;
  bool owned_;
  bool modem_ = false;
  bool hung_up_ = false;
  termios saved_{};
  termios door_modes_{};  // the door's own settings while handed over
  bool handed_over_ = false;
  int saved_flags_ = 0;
  TypedInput input_;
  SendPacer pacer_;
};

}  // namespace yakka
