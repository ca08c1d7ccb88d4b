#include "door/line/line.h"

namespace yakka {

namespace {

// Local mode: the sysop at the console is the only one there.
class LocalLine : public Line {
 public:
  void send(std::string_view) override {}
  uint8_t received() override { return 0; }
  bool has_received() override { return false; }
  bool carrier() override { return true; }
  void set_dtr(bool) override {}
  int poll_fd() const override { return -1; }
  void release() override {}
};

}  // namespace

std::unique_ptr<Line> OpenLocalLine() { return std::make_unique<LocalLine>(); }

}  // namespace yakka
