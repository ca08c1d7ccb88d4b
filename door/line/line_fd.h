// fd:N - a descriptor the BBS hands the door already open: a connected
// stream socket (carrier = the peer has not closed, hang-up = shutdown) or
// a tty, which is taken as a TtyLine.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "common/host/line_names.h"
#include "door/line/line.h"
#include "door/line/line_io.h"

namespace yakka {

// The line for "fd:N"'s N; nullptr when N is no number, not open, or
// neither a connected socket nor a tty.
std::unique_ptr<Line> OpenFdLine(std::string_view number);

class SocketLine : public Line {
 public:
  // `fd` must be a connected stream socket; its flags are given back at
  // release and the descriptor stays open, since it is the BBS's.
  static std::unique_ptr<SocketLine> Adopt(int fd);
  ~SocketLine() override;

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

 private:
  SocketLine(int fd, int flags, int oob_inline) : fd_(fd), saved_flags_(flags), saved_oob_inline_(oob_inline) {}
  // `deciding`: a CR held at the end of the buffer waits for what belongs
  // to it when nothing else is left.
  void fill(bool deciding);

  int fd_;
  int saved_flags_;
  int saved_oob_inline_;
  bool hung_up_ = false;
  TypedInput input_;
  SendPacer pacer_;
};

}  // namespace yakka
