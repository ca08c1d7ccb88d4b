/*
 * Turns door frames, clock readings and the loss of the connection into events, and turns the
 * console's keys, input and sizes into encoded frames that wait in one queue. The caller does the
 * socket work: it passes in decoded frames, calls tick() with the time and writes out what
 * take_outgoing() returns. The first reason to end is kept, because the three ways in, take(),
 * tick() and closed(), do nothing once the session has ended.
 */
#include "common/sharing/console_session.h"

#include "common/screen/cp437.h"

namespace yakka {

namespace cp = console_protocol;

std::string VersionMismatchMessage(int door_version) {
  return "the door speaks console protocol version " + std::to_string(door_version) +
         ", this console " + std::to_string(cp::kVersion);
}

// The hello carries the size, so `size_told_` starts out true and a resize() to the same size
// sends nothing.
ConsoleSession::ConsoleSession(const cp::ConsoleHello& hello, int64_t now_ms)
    : hello_deadline_ms_(now_ms + kHelloTimeoutMs), size_{hello.cols, hello.rows} {
  queue(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello(hello));
}

// Does not split, so the payload must already fit in one frame; send_keys() and send_input() cut
// theirs beforehand.
void ConsoleSession::queue(cp::FrameType type, std::string_view payload) {
  outgoing_.push_back(cp::EncodeFrame(type, payload));
}

// Overwrites any earlier end, so callers must check ended() first.
std::vector<ConsoleEvent> ConsoleSession::finish(SessionEnd end, std::string message) {
  end_ = end;
  end_message_ = std::move(message);
  return {ConsoleEvent{ConsoleEvent::Kind::kEnded, {}, {}}};
}

std::vector<ConsoleEvent> ConsoleSession::take(const cp::Frame& frame) {
  using Kind = ConsoleEvent::Kind;
  if (ended()) return {};
  switch (frame.type) {
    case cp::FrameType::kDoorHello: {
      const std::optional<cp::DoorHello> hello = cp::DecodeDoorHello(frame.payload);
      if (!hello) return finish(SessionEnd::kNoAnswer, "no door answered");
      if (hello->version != cp::kVersion)
        return finish(SessionEnd::kWrongVersion, VersionMismatchMessage(hello->version));
      // Set only after the version matched, since it also switches off the timeout in tick().
      greeted_ = true;
      door_ = *hello;
      return {ConsoleEvent{Kind::kGreeted, {}, {}}};
    }
    case cp::FrameType::kStatus:
      // A status that cannot be read leaves the last one standing.
      if (std::optional<cp::NodeStatus> status = cp::DecodeStatus(frame.payload))
        return {ConsoleEvent{Kind::kStatus, {}, *status}};
      return {};
    case cp::FrameType::kScreen:
    case cp::FrameType::kUpdate:
      // Later updates carry only changes, so going on after a failed one would leave the two
      // screens different.
      if (!receiver_.apply(frame, screen_)) return finish(SessionEnd::kDamaged, "the door sent a damaged screen");
      ++generation_;
      return {ConsoleEvent{Kind::kScreen, {}, {}}};
    case cp::FrameType::kBell: return {ConsoleEvent{Kind::kBell, {}, {}}};
    case cp::FrameType::kHandOver:
      handed_over_ = true;
      // The program needs the size of the terminal it now has.
      size_told_ = false;
      return {ConsoleEvent{Kind::kHandOver, {}, {}}};
    case cp::FrameType::kOutput: return {ConsoleEvent{Kind::kOutput, frame.payload, {}}};
    case cp::FrameType::kTakeBack:
      handed_over_ = false;
      return {ConsoleEvent{Kind::kTakeBack, {}, {}}};
    case cp::FrameType::kBye: {
      bye_payload_ = frame.payload;
      // The conversion also turns "\r\n" into "\n", which is why the loop below need only strip
      // '\n'.
      std::string text = Cp437MessageToUtf8(frame.payload);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return finish(SessionEnd::kBye, std::move(text));
    }
    default: return {};  // the reader lets no console frame through
  }
}

// The deadline itself counts as late: a session begun at 1000 ends at 4000 but not at 3999.
std::vector<ConsoleEvent> ConsoleSession::tick(int64_t now_ms) {
  if (ended() || greeted_ || now_ms < hello_deadline_ms_) return {};
  return finish(SessionEnd::kNoAnswer, "no door answered");
}

// A close after a Bye gives no second event, so the door's message stands.
std::vector<ConsoleEvent> ConsoleSession::closed() {
  if (ended()) return {};
  // Before its hello, a door that hangs up has not answered.
  if (!greeted_) return finish(SessionEnd::kNoAnswer, "no door answered");
  return finish(SessionEnd::kClosed, "");
}

void ConsoleSession::send_keys(const std::vector<Key>& keys) {
  // A key is encoded in two bytes. One key more than this makes two frames, the second holding a
  // single key.
  constexpr size_t kKeysPerFrame = cp::kMaxPayload / 2;
  for (size_t at = 0; at < keys.size(); at += kKeysPerFrame) {
    const size_t n = std::min(kKeysPerFrame, keys.size() - at);
    queue(cp::FrameType::kKeys,
          cp::EncodeKeys(std::vector<Key>(keys.begin() + static_cast<ptrdiff_t>(at),
                                          keys.begin() + static_cast<ptrdiff_t>(at + n))));
  }
}

void ConsoleSession::send_input(std::string_view bytes) {
  while (!bytes.empty()) {
    // substr() stops at the end of the view, so the last part may be shorter.
    const std::string_view part = bytes.substr(0, cp::kMaxPayload);
    queue(cp::FrameType::kInput, part);
    bytes.remove_prefix(part.size());
  }
}

void ConsoleSession::resize(cp::WindowSize size) {
  if (size_told_ && size.cols == size_.cols && size.rows == size_.rows) return;
  size_ = size;
  size_told_ = true;
  queue(cp::FrameType::kResize, cp::EncodeWindowSize(size));
}

// Only queues the request; the session goes on until a Bye or the close arrives.
void ConsoleSession::detach() { queue(cp::FrameType::kDetach, ""); }

std::vector<std::string> ConsoleSession::take_outgoing() {
  // Swapping empties the queue, so each frame is handed out once and the caller must keep what it
  // has not yet written.
  std::vector<std::string> out;
  out.swap(outgoing_);
  return out;
}

}  // namespace yakka
