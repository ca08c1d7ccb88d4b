// Non-blocking reads and writes on the caller's descriptor, shared by the
// tty, socket and telnet lines. Nothing here ever waits longer than it is
// told to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/line/line.h"

namespace yakka {

enum class LineFdKind { kTty, kSocket };

enum class ReadStatus { kData, kNothing, kClosed };

// Reads what is waiting into `into`, as much as fits; `got` says how much came.
ReadStatus ReadWaiting(int fd, LineFdKind kind, std::span<char> into, size_t& got);

struct WriteOutcome {
  size_t written = 0;
  // Gave up on the rest and the caller took nothing meanwhile: nothing
  // moved during the wait, or with no wait allowed nothing went at all.
  bool stalled = false;
  bool closed = false;  // the other side is gone (EIO, EPIPE, reset)
};

// Writes as much of `bytes` as goes; while the descriptor is full it waits
// for room, `budget_ms` in all (0: no wait), before giving the rest up.
WriteOutcome WriteBounded(int fd, LineFdKind kind, std::string_view bytes, int budget_ms);

// True when poll() reports the other side gone (hang-up, error, or for a
// socket the peer's close).
bool PeerHungUp(int fd, LineFdKind kind);

// Bytes the kernel still holds for the caller; 0 when it cannot tell.
size_t OutputQueued(int fd);
// Waits until the output queue is empty, it stops shrinking for a while, or
// `max_ms` have passed.
void WaitOutputDrained(int fd, int max_ms);

bool SetNonBlocking(int fd, bool on);

// Urgent data (telnet's Synch) stays in the stream, in its place, so the
// telnet layer sees whole commands. Gives the setting it replaced (0 when
// it cannot tell), for the release.
int SetUrgentInline(int fd);
void RestoreUrgentInline(int fd, int setting);

// The caller's Enter folded to one CR: an LF or NUL that comes with the CR
// (CR LF from terminals that send it, CR NUL from telnet) is part of that
// Enter, in the same read or within kWithCrMs after it (the next character
// at 300 baud). One that comes later, or after another key, is a key of its
// own.
class EnterFold {
 public:
  static constexpr int64_t kWithCrMs = 50;
  // Folds `bytes`, read at `now_ms`, where they lie: what is kept moves to
  // the front, and the kept length is returned. Only the LF or NUL of a CR
  // is dropped, so bytes move only after one was.
  size_t fold(std::span<char> bytes, int64_t now_ms);
  // Milliseconds still to wait for the LF or NUL of a CR that ended the
  // last bytes; -1 when none is awaited.
  int64_t wait_ms(int64_t now_ms) const;
  // None came in that time.
  void none_came() { after_cr_ = false; }

 private:
  bool after_cr_ = false;
  int64_t cr_ms_ = 0;
};

// True when something can be read from `fd` within `timeout_ms`.
bool ReadableWithin(int fd, int timeout_ms);

// Received bytes not yet taken by the door, read a chunk at a time: a
// paste costs a read per few KB, and what the caller types beyond a chunk
// stays in the kernel until the door asks. Bytes are read (or copied) into
// it once, folded there, and handed out as runs of it.
class InputBuffer {
 public:
  static constexpr size_t kChunk = 4096;
  bool empty() const { return pos_ >= size_; }
  uint8_t take();
  std::string_view view() const { return std::string_view(data_.data() + pos_, size_ - pos_); }
  void skip(size_t count) { pos_ = std::min(size_, pos_ + count); }
  // Room for `count` more bytes at the end, once what was taken is dropped;
  // valid until the next call. grow() then keeps the first `used` of them.
  std::span<char> room(size_t count);
  void grow(size_t used) { size_ += std::min(used, data_.size() - size_); }

 private:
  std::string data_;  // bytes up to size_ are received; the rest is room
  size_t pos_ = 0;
  size_t size_ = 0;
};

// The caller's typing as the tty and socket lines read it: a chunk at a
// time into the buffer, Enters folded there. A read that ends on a CR hands
// the bytes before it out at once and holds the CR until what belongs to
// that Enter is known: the LF or NUL that comes with it, or nothing within
// EnterFold::kWithCrMs of its read. Only then does the CR go, so that the
// door's own work after the Enter never makes an LF that came with it look
// late, and a paste's text is echoed without waiting for its last Enter.
class TypedInput {
 public:
  InputBuffer& buffer() { return in_; }
  // Reads what waits once the buffer is empty, never waiting; a held CR
  // goes when its time is up.
  ReadStatus read(int fd, LineFdKind kind);
  // The same, and when nothing but a held CR is left, waits for what
  // belongs to it (the rest of its time at most) and hands it out.
  ReadStatus read_deciding(int fd, LineFdKind kind);
  // The line is gone: a held CR goes as it is.
  void let_go();
  // Nothing but a held CR is left.
  bool holds_cr() const { return cr_held_ && in_.empty(); }

 private:
  ReadStatus read_once(int fd, LineFdKind kind);

  EnterFold fold_;
  InputBuffer in_;
  bool cr_held_ = false;  // a CR ended the last read and is not in in_ yet
};

// The wait budget of one send(): a caller who took nothing during the last
// wait gets no further waits until the line moves again, so a dead reader
// costs one short pause and not one per text.
class SendPacer {
 public:
  int budget_ms() const { return stalled_ ? 0 : kSendWaitMs; }
  void record(const WriteOutcome& outcome) {
    if (outcome.written > 0) stalled_ = false;
    if (outcome.stalled) stalled_ = true;
  }
  bool stalled() const { return stalled_; }

 private:
  bool stalled_ = false;
};

}  // namespace yakka
