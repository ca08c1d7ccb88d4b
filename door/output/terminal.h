// The door's two-sided terminal: what the caller sees, the sysop sees too.
// Every text for the caller goes out through send(), which replaces control
// codes, honours pause codes, sends on the line, mirrors on the local screen
// and hands the text to the capture hook. Keys come from the local keyboard
// first, then from the caller. Every wait is one poll() over the console,
// the line and a time-out, and the once-a-second watch runs between steps.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyboard/key.h"
#include "common/host/door_settings.h"
#include "door/door_state.h"
#include "door/output/watch.h"

namespace yakka {

class Terminal {
 public:
  // Called with every text after it was sent (after code replacement; for a
  // text with pause codes, the part after the last one).
  using CaptureHook = std::function<void(std::string_view)>;
  // Stands in for ::poll() so tests can pass time in on a FakeClock.
  using PollFunction = std::function<int(pollfd* fds, nfds_t count, int timeout_ms)>;

  // What a wait returns for.
  enum class Input {
    kEither,  // a local key or a character from the caller
    kLocal,   // a local key only; the caller's characters stay queued
    kNone,    // only the deadline (a note, a pause); the watch still runs
  };

  Terminal(DoorState& state, DoorServices services);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  DoorState& state() { return state_; }
  const DoorServices& services() const { return services_; }
  Console& console() { return *services_.console; }

  // --- Output.
  // The local screen only.
  void local_write(std::string_view text);
  // Both sides (the local one only with `local_echo`). Pause codes wait for
  // Enter from either keyboard before the rest goes out.
  void send(std::string_view text, bool local_echo = true);
  // `text` followed by the line end.
  void send_line(std::string_view text, bool local_echo = true);
  // Colour sequences in the caller's ANSI mode (empty when it is off).
  std::string colour(int fg, int bg) const;
  std::string colour(ColourPair pair) const { return colour(pair.fg, pair.bg); }
  // NAME.ANS or NAME.ASC from the display-file directory; false when missing.
  bool show_display_file(std::string_view base_name);
  void draw_status_bar();
  // Shows the cell buffer on the sysop's terminal now. Waits do it before
  // they block; texts sent in a burst are shown at most every few tens of
  // milliseconds (the caller's copy always goes out first and at once).
  void present();
  // `flush` writes out what the capture holds; flush() calls it.
  void set_capture_hook(CaptureHook hook, std::function<void()> flush = {}) {
    capture_ = std::move(hook);
    capture_flush_ = std::move(flush);
  }
  // Sends what is held for the caller and writes out what the capture
  // holds. Waits do it before they block; the steps that give the line or
  // the terminal away do it before that, and the end of the run.
  void flush();
  // Texts sent while one is alive go to the caller in pieces of a few KB
  // (a display file), not line by line; the end of the scope sends the rest.
  class Batch {
   public:
    explicit Batch(Terminal& terminal) : terminal_(terminal) { ++terminal_.held_depth_; }
    ~Batch() {
      if (--terminal_.held_depth_ == 0) terminal_.flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Terminal& terminal_;
  };

  // --- Keys, never waiting.
  // A waiting local key. Runs the watch when due.
  std::optional<Key> local_key();
  // A waiting character from the caller, 0 when none (always in local
  // mode). Runs the watch when due.
  uint8_t received();
  // The caller's characters already waiting, as many as `length` says,
  // taken as one run: one look at the stop flag, the clock and the watch
  // for all of them. `length` is any callable that takes the waiting
  // characters (a std::string_view) and gives how many go; it is called
  // once, and only when some wait. Empty when none waits or none goes
  // (received() gives the next one then). Valid until the next call.
  template <class Length>
  std::string_view received_run(Length&& length) {
    const std::string_view waiting = run_waiting();
    if (waiting.empty()) return {};
    return take_run(waiting, std::min<size_t>(length(waiting), waiting.size()));
  }
  // The same for the sysop's keys the console has decoded already (a
  // paste), at most `max`: the keys that do not go are kept for local_key().
  template <class Length>
  std::string_view local_run(size_t max, Length&& length) {
    const std::string_view keys = gather_local_keys(max);
    return keep_local_run(keys.empty() ? 0 : std::min<size_t>(length(keys), keys.size()));
  }
  // Local first (an extended key counts as 0), else the caller's; 0 when
  // neither has one.
  uint8_t key_now();

  // --- Keys, waiting.
  // The next key from either side. Codes 1, 6, 9, 10 and 12 are thrown away;
  // a local extended key gives 0.
  uint8_t wait_key();
  Key wait_local_key();
  // Shows `line`, then edits it with keys from either side, echoing on both;
  // Enter ends. Gives the line without leading and trailing blanks.
  std::string read_line(std::string& line, int max_length);
  // The same from the local keyboard, echoed locally only.
  std::string read_local_line(int max_length);

  // --- Waiting.
  // Blocks until input may be ready from `sources` (true) or the monotonic
  // `deadline_ms` has come (false). The watch runs whenever it is due.
  bool wait_input(Input sources, std::optional<int64_t> deadline_ms = std::nullopt);
  void pause_until(int64_t deadline_ms) { wait_input(Input::kNone, deadline_ms); }
  int64_t now_ms() const { return services_.clock->monotonic_ms(); }

  // --- The watch.
  void enable_watch() { watch_.enable(now_ms()); }
  void disable_watch() { watch_.disable(); }
  bool watch_enabled() const { return watch_.enabled(); }
  // For waits the terminal does not run itself (the terminal handed over):
  // the watch when due, or a pass at once (an outside program just ended).
  void run_watch_if_due() { watch_.run_if_due(now_ms()); }
  void run_watch_now() {
    if (watch_.enabled()) watch_.run();
  }

  // --- The caller's type-ahead.
  // Until the monotonic `until_ms` the caller's characters are dropped as
  // they come, at most `max` in all: they were typed before the caller
  // could have seen anything the door asks (a host's menu Enter). Once the
  // caller is sent a text (the first prompt), what waits then still goes,
  // and after it only line ends that come before anything else: the rest
  // answers the prompt. Every read and wait honours it, and a wait wakes
  // for its end, so no prompt waits for it. `closed` is called once with
  // the number dropped, when the window closes: at `until_ms`, at the
  // first character after the prompt that is no line end, after `max`, or
  // at end_type_ahead(). Gives how many were waiting already and went at
  // once.
  size_t drop_type_ahead_until(int64_t until_ms, size_t max, std::function<void(size_t dropped)> closed);
  // Closes the window before its time; what is waiting now still goes.
  void end_type_ahead();

  void set_poll_function(PollFunction poll) { poll_ = std::move(poll); }

 private:
  struct TypeAhead {
    int64_t until_ms = 0;
    size_t left = 0;  // how many more may be dropped
    size_t dropped = 0;
    bool prompted = false;  // the caller was sent a text since it opened
    std::function<void(size_t)> closed;
  };
  // Drops what the caller typed ahead, and closes the window once it is
  // over at `now`. Gives how many it dropped.
  size_t drop_type_ahead(int64_t now);
  bool remote() const { return !state_.run.local_mode && services_.line != nullptr; }
  // received_run()'s steps: what waits on the line (after the checkpoint),
  // and taking the first `count` of it.
  std::string_view run_waiting();
  std::string_view take_run(std::string_view waiting, size_t count);
  // local_run()'s: the decoded keys, up to the first extended one, and
  // keeping the first `count` of them as the run.
  std::string_view gather_local_keys(size_t max);
  std::string_view keep_local_run(size_t count);
  // Between steps: an orderly end when asked for, and the watch when due.
  // Gives the time it looked at.
  int64_t checkpoint();
  // present() unless the screen was brought up to date a moment ago.
  void present_if_due();
  void send_part(std::string_view part, bool local_echo);
  // The held text goes to the caller (flush() without the capture).
  void send_held();
  // More keys are waiting on the side that gave the last one.
  bool typing_waiting();
  // Sends the held text once no key is left waiting.
  void flush_when_caught_up();
  std::optional<uint8_t> take_key();
  bool input_waiting(Input sources);
  // The line reported readiness without data, or a hang-up.
  void line_stirred(short revents);

  DoorState& state_;
  DoorServices services_;
  Watch watch_;
  CaptureHook capture_;
  std::function<void()> capture_flush_;
  PollFunction poll_;
  bool console_gone_ = false;  // the sysop's terminal hung up: stop polling it
  bool line_gone_ = false;     // the line hung up while unwatched: stop polling it
  int64_t last_present_ms_ = INT64_MIN / 2;  // the first text shows at once
  bool sent_since_present_ = false;  // the caller was sent text the screen has not caught up with
  int64_t checked_ms_ = 0;                   // the time of the last checkpoint
  bool in_burst_ = false;  // the last two waits found input already there
  bool quick_before_ = false;  // the last wait did
  enum class Source { kNone, kConsole, kLine };
  Source last_source_ = Source::kNone;  // where the last key came from
  std::string held_;       // text for the caller not yet sent
  std::string run_;        // the last run received_run() or local_run() took
  std::deque<Key> kept_keys_;  // local keys taken for a run they did not join
  std::vector<Key> run_keys_;  // the keys gather_local_keys() took
  int64_t console_looked_ms_ = INT64_MIN / 2;  // the last read of the keyboard
  bool console_stirred_ = false;  // a wait saw the keyboard readable
  int held_depth_ = 0;     // Batch scopes alive
  std::optional<TypeAhead> type_ahead_;  // the window for the caller's type-ahead, while open
};

}  // namespace yakka
