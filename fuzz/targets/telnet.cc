// The caller's telnet stream: any bytes from the socket's far end reach the
// door as data with negotiation taken out; the door's own texts go out with
// IAC doubled. Over a fresh socket pair per input.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/line/line_telnet.h"
#include "fuzz/fuzz_target.h"

namespace {

std::string ReadAll(int fd) {
  std::string got;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

YAKKA_FUZZ_TARGET(telnet) {
  if (data.size() > 65536) return;  // more than a socket buffer holds at once
  int fds[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  const int caller = fds[0];
  {
    std::unique_ptr<yakka::TelnetLine> line = yakka::TelnetLine::Adopt(fds[1]);
    FUZZ_CHECK(line != nullptr);
    ReadAll(caller);  // the door's offers
    FUZZ_CHECK(::send(caller, data.data(), data.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(data.size()));
    size_t received = 0;
    while (line->has_received()) {
      (void)line->received();
      ++received;
      FUZZ_CHECK(received <= data.size());
    }
    FUZZ_CHECK(line->carrier());
    // What the caller typed, echoed back as the door does: the far end must
    // see each 0xFF doubled, so it reads the text back unchanged.
    line->send(data.substr(0, 256));
    std::string wire = ReadAll(caller);
    size_t iac = 0;
    for (char c : data.substr(0, 256)) iac += static_cast<uint8_t>(c) == 0xFF;
    FUZZ_CHECK(wire.size() >= std::min<size_t>(data.size(), 256) + iac);
  }
  ::close(caller);
  ::close(fds[1]);
}
