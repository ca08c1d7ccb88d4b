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

std::string LineNameFor(const Environment& env, int port) {
  if (std::optional<std::string> value = env.get("YAKKA_COM" + std::to_string(port))) return *value;
  // COM1 is the first serial port; there is no COM0.
  return port < 1 ? std::string() : "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<Line> OpenLine(const Environment& env, int port, int32_t baud) {
  const std::string name = LineNameFor(env, port);
  const std::string_view v = name;
  if (v.starts_with(kTelnetFdLinePrefix)) return OpenTelnetLine(v.substr(kTelnetFdLinePrefix.size()));
  if (v.starts_with(kFdLinePrefix)) return OpenFdLine(v.substr(kFdLinePrefix.size()));
  if (v.empty()) return nullptr;
  return TtyLine::Open(name, baud);
}

}  // namespace yakka
