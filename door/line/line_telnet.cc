#include "door/line/line_telnet.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>  // libtelnet.h uses size_t without including it
#include <cstring>
#include <libtelnet.h>

#include "common/clock.h"
#include "door/line/line_fd.h"

namespace yakka {

namespace {

// libtelnet keeps a pointer to this table for the life of the object.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// Wire bytes held for a caller who stopped reading; beyond this, new texts
// are given up whole until the socket takes some again.
constexpr size_t kMaxQueued = 8192;
constexpr int kReleaseDrainMs = 5000;

}  // namespace

std::unique_ptr<Line> OpenTelnetLine(std::string_view number) {
  std::optional<int> fd = ParseFdNumber(number);
  if (!fd || ::fcntl(*fd, F_GETFD) < 0 || !IsConnectedSocket(*fd)) return nullptr;
  return TelnetLine::Adopt(*fd);
}

std::unique_ptr<TelnetLine> TelnetLine::Adopt(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || !SetNonBlocking(fd, true)) return nullptr;
  std::unique_ptr<TelnetLine> line(new TelnetLine(fd, flags, SetUrgentInline(fd)));
  if (!line->telnet_) return nullptr;
  // The door echoes what the caller types and sends 8-bit CP437 both ways.
  telnet_negotiate(line->telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(line->telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(line->telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(line->telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  line->flush(kSendWaitMs);
  return line;
}

TelnetLine::TelnetLine(int fd, int flags, int oob_inline)
    : fd_(fd), saved_flags_(flags), saved_oob_inline_(oob_inline) {
  telnet_ = telnet_init(kTelopts, &TelnetLine::OnEvent, 0, this);
}

TelnetLine::~TelnetLine() {
  release();
}

void TelnetLine::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* line = static_cast<TelnetLine*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      line->take_data(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      line->queue(event->data.buffer, event->data.size);
      break;
    default:
      // Negotiation is answered by libtelnet from the table; window sizes
      // and protocol errors from the caller change nothing for the door.
      break;
  }
}

void TelnetLine::queue(const char* bytes, size_t size) {
  // Answers to the caller's negotiation count against the same bound as the
  // door's texts: a caller who keeps negotiating and never reads is gone.
  if (answering_ && out_.size() + size > kMaxQueued) {
    hung_up_ = true;
    return;
  }
  out_.append(bytes, size);
}

// Telnet sends a CR as CR NUL and a new line as CR LF: whenever the second
// byte comes, it is that CR's, never a key.
void TelnetLine::take_data(const char* data, size_t size) {
  if (size == 0) return;
  const std::span<char> room = in_.room(size);
  std::memcpy(room.data(), data, size);
  // The clock is read only for data that ends on a CR.
  in_.grow(enter_.fold(room, data[size - 1] == '\r' ? MonotonicMs() : 0));
}

void TelnetLine::flush(int budget_ms) {
  if (out_.empty() || fd_ < 0 || hung_up_) return;
  WriteOutcome out = WriteBounded(fd_, LineFdKind::kSocket, out_, budget_ms);
  out_.erase(0, out.written);
  if (budget_ms > 0 || out.written > 0) pacer_.record(out);
  if (out.closed) hung_up_ = true;
}

void TelnetLine::send(std::string_view bytes) {
  if (fd_ < 0 || hung_up_ || bytes.empty()) return;
  if (out_.size() >= kMaxQueued) {
    flush(0);
    if (out_.size() >= kMaxQueued) return;
  }
  telnet_send(telnet_, bytes.data(), bytes.size());
  flush(pacer_.budget_ms());
}

void TelnetLine::fill() {
  flush(0);  // answers to the caller's negotiation
  // A read may hold nothing but negotiation; a few more are tried.
  for (int i = 0; i < 4 && in_.empty() && fd_ >= 0 && !hung_up_; ++i) {
    std::array<char, InputBuffer::kChunk> raw;
    size_t got = 0;
    ReadStatus status = ReadWaiting(fd_, LineFdKind::kSocket, raw, got);
    if (status == ReadStatus::kClosed) hung_up_ = true;
    if (status != ReadStatus::kData) break;
    answering_ = true;
    telnet_recv(telnet_, raw.data(), got);
    answering_ = false;
  }
  flush(0);
}

uint8_t TelnetLine::received() {
  if (in_.empty()) fill();
  return in_.take();
}

bool TelnetLine::has_received() {
  if (in_.empty()) fill();
  return !in_.empty();
}

std::string_view TelnetLine::waiting() {
  if (in_.empty()) fill();
  return in_.view();
}

bool TelnetLine::carrier() {
  if (fd_ < 0 || hung_up_) return false;
  if (PeerHungUp(fd_, LineFdKind::kSocket)) hung_up_ = true;
  return !hung_up_;
}

void TelnetLine::set_dtr(bool raise) {
  if (raise || fd_ < 0) return;
  flush(kSendWaitMs);
  ::shutdown(fd_, SHUT_RDWR);
  hung_up_ = true;
}

void TelnetLine::wait_sent(int max_ms) {
  int64_t end = MonotonicMs() + max_ms;
  while (!out_.empty() && fd_ >= 0 && !hung_up_) {
    int64_t left = end - MonotonicMs();
    if (left <= 0) return;
    size_t before = out_.size();
    flush(static_cast<int>(left < kSendWaitMs ? left : kSendWaitMs));
    if (out_.size() == before) return;  // nothing moved: the caller is gone
  }
  int64_t left = end - MonotonicMs();
  if (fd_ >= 0 && !hung_up_ && left > 0) WaitOutputDrained(fd_, static_cast<int>(left));
}

void TelnetLine::hand_over() {
  if (fd_ < 0) return;
  // What the door sent goes before what the program writes.
  wait_sent(kSendWaitMs);
  SetNonBlocking(fd_, false);
}

void TelnetLine::take_back() {
  if (fd_ >= 0) SetNonBlocking(fd_, true);
}

void TelnetLine::release() {
  if (fd_ < 0) return;
  wait_sent(kReleaseDrainMs);
  RestoreUrgentInline(fd_, saved_oob_inline_);
  ::fcntl(fd_, F_SETFL, saved_flags_);
  fd_ = -1;
  if (telnet_) telnet_free(telnet_);
  telnet_ = nullptr;
}

}  // namespace yakka
