#include "door/output/terminal.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "door/output/ansi_sequences.h"
#include "door/output/control_codes.h"
#include "door/output/display_file.h"
#include "door/door_error.h"
#include "door/output/local_writer.h"
#include "door/run_values.h"
#include "door/output/status_bar.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// Even with nothing due, a wait wakes this often to look at the stop flag: a
// signal that lands just before poll() would otherwise go unnoticed.
constexpr int64_t kLongestSleepMs = 1000;

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

// During a burst of input (a paste, a display file, typing back to back)
// the screen is brought up to date this often, not after every text:
// redrawing per byte would cost more than the line itself.
constexpr int64_t kBurstPresentMs = 30;
// Text for the caller is held back while the side that gave the last key
// has more keys waiting to be taken, up to this much: a paste then costs a
// write per piece, not per character. Once the last waiting key is taken
// (or the door waits) it goes, so the end of a burst is never held.
constexpr size_t kHeldMax = 4096;
// How often a busy door looks at the sysop's keyboard between waits.
constexpr int64_t kKeyboardLookMs = 1;
// Input that came this soon after a wait began, twice in a row, was
// already on its way: the door is in a burst, and the wait does not stop to
// redraw (once alone may be a key that came just after a timer's wake). A
// burst that sends nothing for this long has ended (or paused), and the
// screen is drawn at once: its end never waits for the next redraw.
constexpr int64_t kBurstGapMs = 1;

// Keys the door never takes from either side.
bool ThrownAway(uint8_t code) {
  return code == 1 || code == 6 || code == 9 || code == 10 || code == 12;
}

}  // namespace

Terminal::Terminal(DoorState& state, DoorServices services)
    : state_(state), services_(services), watch_(state_, services_), poll_(::poll) {}

Terminal::~Terminal() {
  try {
    flush();
  } catch (...) {
    // The run is over; text the line no longer takes is lost either way.
  }
}

void Terminal::flush() {
  send_held();
  if (capture_flush_) capture_flush_();
}

void Terminal::send_held() {
  if (held_.empty()) return;
  if (remote()) {
    services_.line->send(held_);
    sent_since_present_ = true;
  }
  held_.clear();
}

bool Terminal::typing_waiting() {
  switch (last_source_) {
    case Source::kConsole: return !kept_keys_.empty() || console().key_timeout_ms() == 0;
    // Only what can be taken at once: a CR still waiting for its LF holds
    // no echo back.
    case Source::kLine: return remote() && services_.line->ready();
    case Source::kNone: break;
  }
  return false;
}

void Terminal::local_write(std::string_view text) {
  LocalWrite(console(), text);
  present_if_due();
}

namespace {

// Whether `text` holds a control or pause code; one scan, no copy.
bool HasCodes(std::string_view text) {
  for (char c : text) {
    if (c == kCallerCode || c == kSystemCode || c == kPauseCode) return true;
  }
  return false;
}

}  // namespace

void Terminal::send(std::string_view text, bool local_echo) {
  if (!HasCodes(text)) {
    // Most texts (every echo among them) have nothing to replace or wait for.
    send_part(text, local_echo);
    present_if_due();
    if (capture_) capture_(text);
    return;
  }
  // The clock is read only for texts that may ask for the time or date.
  const LocalTime now =
      text.find(kSystemCode) != std::string_view::npos ? services_.clock->now() : LocalTime{};
  const std::string replaced = ReplaceControlCodes(text, state_, now);
  std::string_view rest = replaced;
  size_t pause;
  while ((pause = rest.find(kPauseCode)) != std::string_view::npos) {
    send_part(rest.substr(0, pause), local_echo);
    rest.remove_prefix(pause + 1);
    while (wait_key() != '\r') {
    }
  }
  send_part(rest, local_echo);
  present_if_due();
  if (capture_) capture_(rest);
}

void Terminal::send_line(std::string_view text, bool local_echo) {
  std::string line(text);
  line += kLineEnd;
  send(line, local_echo);
}

void Terminal::send_part(std::string_view part, bool local_echo) {
  if (part.empty()) return;
  // What the caller types from here on may answer what this shows: only
  // what came before it is type-ahead, but for a line end alone.
  if (type_ahead_ && !type_ahead_->prompted) {
    drop_type_ahead(now_ms());
    if (type_ahead_) type_ahead_->prompted = true;
  }
  if (remote()) {
    held_.append(part);
    // A full piece of a paste or a file goes to the caller alone: the
    // capture fills its own blocks meanwhile, and is written out with the
    // rest once the terminal has caught up.
    if (held_.size() >= kHeldMax) send_held();
    else if (held_depth_ == 0 && !typing_waiting()) flush();
  }
  if (local_echo) LocalWrite(console(), part);
}

std::string Terminal::colour(int fg, int bg) const { return ColourSequence(state_.run.ansi, fg, bg); }

bool Terminal::show_display_file(std::string_view base_name) {
  return ShowDisplayFile(*this, base_name);
}

void Terminal::draw_status_bar() {
  DrawStatusBar(console(), state_, services_.clock->now());
  present_if_due();
}

void Terminal::present() {
  // The kernel hands what was just written to the caller's pty on to its
  // reader from this CPU's work queue, which waits while the door draws:
  // giving the CPU up once first lets a lone key's echo go before the
  // screen is drawn, not after.
  if (sent_since_present_) {
    sent_since_present_ = false;
    sched_yield();
  }
  console().present();
  last_present_ms_ = now_ms();
}

void Terminal::present_if_due() {
  // The time of the last step will do: every key taken is one, and reading
  // the clock per text would cost more than the text.
  if (checked_ms_ - last_present_ms_ >= kBurstPresentMs) present();
}

int64_t Terminal::checkpoint() {
  if (console().stop_requested()) throw DoorEnd{};
  checked_ms_ = now_ms();
  if (type_ahead_) drop_type_ahead(checked_ms_);
  watch_.run_if_due(checked_ms_);
  return checked_ms_;
}

size_t Terminal::drop_type_ahead_until(int64_t until_ms, size_t max, std::function<void(size_t)> closed) {
  type_ahead_ = TypeAhead{until_ms, max, 0, false, std::move(closed)};
  return drop_type_ahead(now_ms());
}

void Terminal::end_type_ahead() {
  if (!type_ahead_) return;
  type_ahead_->until_ms = INT64_MIN;
  drop_type_ahead(now_ms());
}

namespace {

// What a host's forwarded Enter can arrive as, after the line's folding.
bool LineEndByte(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

size_t Terminal::drop_type_ahead(int64_t now) {
  TypeAhead& window = *type_ahead_;
  size_t now_dropped = 0;
  bool answered = false;  // the caller typed something that answers the prompt
  if (remote() && !window.prompted) {
    while (now_dropped < window.left && services_.line->has_received()) {
      services_.line->received();
      ++now_dropped;
    }
  } else if (remote() && services_.line->has_received()) {
    // Once the prompt is out, a host's Enter that comes late is still no
    // answer; anything else is, and stays with all that follows it.
    const std::string_view waiting = services_.line->waiting();
    size_t ends = 0;
    while (ends < waiting.size() && ends < window.left && LineEndByte(waiting[ends])) ++ends;
    services_.line->take(ends);
    now_dropped = ends;
    answered = ends < waiting.size() || waiting.empty();
  }
  window.left -= now_dropped;
  window.dropped += now_dropped;
  if (now < window.until_ms && window.left > 0 && !answered) return now_dropped;
  const size_t dropped = window.dropped;
  std::function<void(size_t)> closed = std::move(window.closed);
  type_ahead_.reset();
  if (closed) closed(dropped);
  return now_dropped;
}

std::optional<Key> Terminal::local_key() {
  // Looking at the keyboard costs a system call; while the caller's text
  // streams in it is looked at once a millisecond, or at once when a wait
  // saw it stir or keys are already decoded.
  const int64_t now = checkpoint();
  std::optional<Key> key;
  if (!kept_keys_.empty()) {
    key = kept_keys_.front();
    kept_keys_.pop_front();
  } else {
    if (!console_stirred_ && now - console_looked_ms_ < kKeyboardLookMs && console().key_timeout_ms() != 0) {
      return std::nullopt;
    }
    console_stirred_ = false;
    console_looked_ms_ = now;
    key = console().read_key();
  }
  if (key) {
    // What the sysop does next is drawn, not swallowed by a sequence the
    // caller left open.
    console().ansi().end_sequence();
    last_source_ = Source::kConsole;
    flush_when_caught_up();
  }
  return key;
}

uint8_t Terminal::received() {
  checkpoint();
  const uint8_t c = remote() ? services_.line->received() : 0;
  if (c != 0) {
    last_source_ = Source::kLine;
    flush_when_caught_up();
  }
  return c;
}

std::string_view Terminal::run_waiting() {
  checkpoint();
  run_.clear();
  if (!remote()) return {};
  // The line is about to wait a moment for an Enter's LF: the screen
  // catches up with what was echoed first, as before any wait.
  if (services_.line->holds_cr()) present();
  return services_.line->waiting();
}

std::string_view Terminal::take_run(std::string_view waiting, size_t count) {
  if (count == 0) return {};
  // A copy: taking from the line may read into the span's buffer.
  run_.assign(waiting.substr(0, count));
  services_.line->take(count);
  last_source_ = Source::kLine;
  flush_when_caught_up();
  return run_;
}

std::string_view Terminal::gather_local_keys(size_t max) {
  run_.clear();
  run_keys_.clear();
  while (run_keys_.size() < max) {
    std::optional<Key> key;
    if (!kept_keys_.empty()) {
      key = kept_keys_.front();
      kept_keys_.pop_front();
    } else if (console().key_timeout_ms() == 0) {
      key = console().read_key();  // decoded already: never waits
    }
    if (!key) break;
    if (key->extended()) {
      kept_keys_.push_front(*key);
      break;
    }
    run_keys_.push_back(*key);
    run_ += static_cast<char>(key->ch);
  }
  return run_;
}

std::string_view Terminal::keep_local_run(size_t count) {
  for (size_t i = run_keys_.size(); i > count; --i) kept_keys_.push_front(run_keys_[i - 1]);
  run_.resize(count);
  if (count > 0) {
    last_source_ = Source::kConsole;
    flush_when_caught_up();
  }
  return run_;
}

void Terminal::flush_when_caught_up() {
  if (!held_.empty() && held_depth_ == 0 && !typing_waiting()) flush();
}

std::optional<uint8_t> Terminal::take_key() {
  if (std::optional<Key> key = local_key()) return key->ch;  // extended: 0
  if (uint8_t c = received()) return c;
  return std::nullopt;
}

uint8_t Terminal::key_now() { return take_key().value_or(0); }

uint8_t Terminal::wait_key() {
  for (;;) {
    if (std::optional<uint8_t> code = take_key()) {
      if (!ThrownAway(*code)) return *code;
      continue;
    }
    wait_input(Input::kEither);
  }
}

Key Terminal::wait_local_key() {
  for (;;) {
    if (std::optional<Key> key = local_key()) return *key;
    wait_input(Input::kLocal);
  }
}

bool Terminal::input_waiting(Input sources) {
  if (sources == Input::kNone) return false;
  if (!kept_keys_.empty() || console().key_timeout_ms() == 0) return true;
  return sources == Input::kEither && remote() && services_.line->has_received();
}

void Terminal::line_stirred(short revents) {
  if (services_.line->carrier()) {
    // Readable with nothing for the door (protocol bytes only) is fine; a
    // hang-up the line does not count as carrier loss must not wake every
    // poll, so the descriptor is left alone from then on.
    if (revents & kHangUp) line_gone_ = true;
    return;
  }
  if (watch_.enabled()) {
    watch_.hurry();
    watch_.run_if_due(now_ms());
  }
  line_gone_ = true;
}

bool Terminal::wait_input(Input sources, std::optional<int64_t> deadline_ms) {
  bool keys_stalled = false;
  for (;;) {
    checkpoint();
    if (input_waiting(sources)) return true;
    const int64_t now = now_ms();
    if (deadline_ms && now >= *deadline_ms) return false;

    int64_t timeout = kLongestSleepMs;
    if (deadline_ms) timeout = std::min(timeout, *deadline_ms - now);
    // The type-ahead window ends while the door waits, not at its next step.
    if (type_ahead_) timeout = std::min(timeout, std::max<int64_t>(0, type_ahead_->until_ms - now));
    if (watch_.enabled()) timeout = std::min(timeout, std::max<int64_t>(0, watch_.next_due_ms() - now));
    bool key_timer = false;
    if (sources != Input::kNone) {
      const int key_timeout = console().key_timeout_ms();
      if (key_timeout >= 0 && key_timeout <= timeout) {
        timeout = key_timeout;
        key_timer = true;
      }
    }

    pollfd fds[2];
    nfds_t count = 0;
    int console_slot = -1;
    int line_slot = -1;
    // Keys typed during a pause are taken in as they come, not given: their
    // timing tells a lone Escape from Alt and a key.
    const bool gather_keys = sources == Input::kNone && !keys_stalled;
    if ((sources != Input::kNone || gather_keys) && !console_gone_ && console().input_fd() >= 0) {
      console_slot = static_cast<int>(count);
      fds[count++] = pollfd{console().input_fd(), POLLIN, 0};
    }
    if (remote() && !line_gone_ && services_.line->poll_fd() >= 0) {
      // Even when the caller's characters are not wanted, a hang-up is; in
      // the type-ahead window they are, to be dropped as they come.
      line_slot = static_cast<int>(count);
      const short events = sources == Input::kEither || type_ahead_ ? POLLIN : 0;
      fds[count++] = pollfd{services_.line->poll_fd(), events, 0};
    }

    // Nothing to read: the caller's text goes, then the screen catches up
    // before the door sleeps. In a burst, with the screen drawn a moment
    // ago, the wait first gives the next input a gap's time to come.
    flush();
    const bool hold = in_burst_ && now < last_present_ms_ + kBurstPresentMs;
    if (!hold) present();
    const int64_t wait = hold ? std::min(timeout, kBurstGapMs) : timeout;
    const int64_t poll_start = now_ms();
    const int ready = poll_(fds, count, static_cast<int>(wait));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw DoorError(error_number::kDeviceIo, "poll failed");
    }
    const bool quick = ready > 0 && now_ms() - poll_start <= kBurstGapMs;
    in_burst_ = quick && quick_before_;
    quick_before_ = quick;
    if (ready == 0) {
      if (key_timer && wait == timeout) return true;
      continue;
    }
    if (console_slot >= 0) {
      const short revents = fds[console_slot].revents;
      if (gather_keys && (revents & (POLLIN | kHangUp))) {
        // A console that takes nothing although ready is left alone for
        // the rest of the pause, so the wait does not spin.
        if (!console().take_input()) keys_stalled = true;
        console_stirred_ = true;
        continue;
      }
      if (revents & POLLIN) {
        console_stirred_ = true;
        return true;
      }
      if (revents & kHangUp) console_gone_ = true;
    }
    if (line_slot >= 0 && fds[line_slot].revents != 0) {
      // The next pass drops what the caller typed ahead.
      if (type_ahead_ && services_.line->has_received()) continue;
      if (sources == Input::kEither && services_.line->has_received()) return true;
      line_stirred(fds[line_slot].revents);
    }
  }
}

// Line input of the two-sided terminal: read a line from either keyboard,
// read a local line from the sysop's.

namespace {

constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kBell = "\a";

// Control keys that would smuggle codes into the line are refused audibly.
bool Refused(uint8_t code) {
  return code == 1 || code == 6 || code == 7 || code == 10 || code == 11 || code == 12;
}

bool Typeable(uint8_t code) { return code >= 32 && code < keys::kDelete; }

// The Delete key of a VT220-style terminal. Escape means nothing in a line,
// so the key can erase, as Backspace does, without taking any other key.
constexpr std::string_view kDeleteKey = "\x1b[3~";

}  // namespace

std::string Terminal::read_line(std::string& line, int max_length) {
  send(line);
  // False once Enter came.
  auto handle = [&](uint8_t code) {
    if (code == keys::kEnter) return false;
    if (Refused(code)) {
      send(kBell);
    } else if (keys::Erases(code)) {
      if (!line.empty()) {
        line.pop_back();
        send(kRubOut);
      }
    } else if (Typeable(code) && static_cast<int>(line.size()) < max_length) {
      line += static_cast<char>(code);
      send(std::string(1, static_cast<char>(code)));
    }
    return true;
  };
  std::string sequence;  // the start of the Delete key so far
  for (bool more = true; more;) {
    const uint8_t code = wait_key();
    if (sequence.empty() && code != keys::kEscape) {
      more = handle(code);
      continue;
    }
    sequence += static_cast<char>(code);
    if (kDeleteKey.starts_with(sequence)) {
      if (sequence.size() < kDeleteKey.size()) continue;
      sequence.clear();
      more = handle(keys::kBackspace);
      continue;
    }
    // Not the Delete key: its keys count one by one, as typed. Only the
    // last can start the key again.
    std::string keys = std::move(sequence);
    sequence.clear();
    if (keys.size() > 1 && keys.back() == static_cast<char>(keys::kEscape)) {
      sequence.assign(1, keys.back());
      keys.pop_back();
    }
    for (size_t i = 0; i < keys.size() && more; ++i) more = handle(static_cast<uint8_t>(keys[i]));
  }
  send(kLineEnd);
  return Trim(line);
}

std::string Terminal::read_local_line(int max_length) {
  std::string line;
  for (;;) {
    const Key key = wait_local_key();
    if (key.extended()) continue;
    const uint8_t code = key.ch;
    if (code == '\r') break;
    if (Refused(code)) {
      send(kBell);  // the caller hears it too
    } else if (keys::Erases(code)) {
      if (line.empty()) continue;
      line.pop_back();
      local_write(kRubOut);
    } else if (Typeable(code) && static_cast<int>(line.size()) < max_length) {
      line += static_cast<char>(code);
      local_write(std::string(1, static_cast<char>(code)));
    }
  }
  local_write(kLineEnd);
  return Trim(line);
}

}  // namespace yakka
