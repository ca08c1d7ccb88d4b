// What the caller types on a socket line, read as the chat reads it: in
// runs of the spans the line hands out, through the UTF-8 layer or not.
// Input: a switch byte (bit 0: the UTF-8 layer; the rest: the longest run
// taken, 0 for one at a time), then the bytes the caller sends. What the
// door gets is the caller's bytes with each Enter folded to one CR (decoded
// when the layer is on), whatever the reads and runs cut them into; a CR
// that ends them may still be held for its LF.
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "door/line/line_charset.h"
#include "door/line/line_fd.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/utf8_byte_by_byte.h"

namespace {

// The Enters folded as the line folds what comes in one go.
std::string Folded(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '\r' && i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\0')) ++i;
  }
  return out;
}

}  // namespace

YAKKA_FUZZ_TARGET(typed_line) {
  if (data.empty() || data.size() > 65536) return;  // more than a socket buffer holds at once
  const uint8_t switches = static_cast<uint8_t>(data[0]);
  const std::string_view typed = data.substr(1);
  const bool utf8 = switches & 1;
  const size_t run = switches >> 1;
  int fds[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
  {
    std::unique_ptr<yakka::Line> line = yakka::OpenFdLine(std::to_string(fds[1]));
    FUZZ_CHECK(line != nullptr);
    if (utf8) line = std::make_unique<yakka::Utf8Line>(std::move(line));
    FUZZ_CHECK(::send(fds[0], typed.data(), typed.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(typed.size()));
    // Only what can be taken at once: a last CR's wait for its LF is not
    // waited for.
    std::string got;
    while (line->ready()) {
      if (const std::string_view span = run > 0 ? line->waiting() : std::string_view(); !span.empty()) {
        const size_t n = std::min(run, span.size());
        got.append(span.substr(0, n));
        line->take(n);
      } else if (line->has_received()) {
        got += static_cast<char>(line->received());
      } else {
        break;  // half a character, and nothing after it
      }
      FUZZ_CHECK(got.size() <= typed.size());
    }
    const std::string all = Folded(typed);
    const std::string held = typed.empty() || typed.back() != '\r' ? all : all.substr(0, all.size() - 1);
    if (utf8) FUZZ_CHECK(got == yakka::fuzz::DecodedByteByByte(all) || got == yakka::fuzz::DecodedByteByByte(held));
    else FUZZ_CHECK(got == all || got == held);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}
