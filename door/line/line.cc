#include "door/line/line.h"

#include <string>

#include "door/line/line_fd.h"
#include "door/line/line_telnet.h"
#include "door/line/line_tty.h"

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

std::unique_ptr<Line> OpenLine(const Environment& env, int port, int32_t baud) {
  std::optional<std::string> value = env.get("YAKKA_COM" + std::to_string(port));
  if (!value) {
    // COM1 is the first serial port; there is no COM0.
    if (port < 1) return nullptr;
    return TtyLine::Open("/dev/ttyS" + std::to_string(port - 1), baud);
  }
  std::string_view v = *value;
  constexpr std::string_view kFd = "fd:";
  constexpr std::string_view kTelnetFd = "telnet:fd:";
  if (v.starts_with(kTelnetFd)) return OpenTelnetLine(v.substr(kTelnetFd.size()));
  if (v.starts_with(kFd)) return OpenFdLine(v.substr(kFd.size()));
  if (v.empty()) return nullptr;
  return TtyLine::Open(*value, baud);
}

}  // namespace yakka
