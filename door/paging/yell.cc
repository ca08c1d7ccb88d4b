#include "door/paging/yell.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "common/keyboard/key.h"
#include "door/output/display_file.h"
#include "door/paging/lock_lights.h"
#include "common/host/song_file.h"

namespace yakka {

namespace {

constexpr int kFirstPromptCounter = 11;
constexpr int kLastColumn = 79;
// Hundredths beyond this are over a year: a note cannot be longer.
constexpr double kLongestNote = 1e9;

// Whatever ends the yell (the carrier lost, an error), the speaker stops and
// the sysop's locks come back: a Scroll Lock left lit would turn paging off
// for the next caller.
class YellGuard {
 public:
  YellGuard(const DoorServices& services, const LockStates& kept) : services_(services), kept_(kept) {}
  ~YellGuard() {
    if (services_.speaker != nullptr) services_.speaker->silence();
    if (services_.locks != nullptr) services_.locks->set(kept_);
  }
  YellGuard(const YellGuard&) = delete;
  YellGuard& operator=(const YellGuard&) = delete;

 private:
  const DoorServices& services_;
  LockStates kept_;
};

class Yell {
 public:
  explicit Yell(Terminal& terminal)
      : terminal_(terminal), state_(terminal.state()), services_(terminal.services()) {}

  YellState run();

 private:
  void show_yell_screen();
  // The first prompt rings before its colour, the later ones after it.
  void send_prompt(int colour, bool first);
  // Picks a song among those that opened so far; a song that cannot be
  // opened is dropped for the rest of the yell, and without any left the
  // yell goes on as one without songs.
  void choose_song();
  // `after_note`: the pass before played a note, which was a pass's length.
  void step_lights(int64_t now, bool after_note);
  void read_keys();
  // What a pass of the song did: a played note lasted, a new song opened
  // can go on at once, anything else waits for the next due step.
  enum class SongStep { kNothing, kPlayed, kOpened };
  SongStep song_step();
  void play(const Note& note);
  void set_locks(const LockStates& states) {
    if (services_.locks != nullptr) services_.locks->set(states);
  }

  Terminal& terminal_;
  DoorState& state_;
  const DoorServices& services_;
  YellState yell_ = YellState::kWaiting;
  int counter_ = kFirstPromptCounter;
  std::mt19937 random_;
  std::vector<std::string> songs_;
  SongFile song_;
  double previous_frequency_ = 0;
  LockStates kept_;
  int pattern_ = kFirstChasePattern;
  int64_t next_light_ms_ = 0;
};

void Yell::show_yell_screen() {
  terminal_.send(terminal_.colour(7, 0) + "\f", false);
  const Files& files = *services_.files;
  const std::string yell_file = DisplayFileName(state_, "YELL!");
  if (files.exists(yell_file)) {
    SendFileLines(terminal_, yell_file, false);
  } else {
    terminal_.send(terminal_.colour(11, 0) + "Yelling " + state_.bbs.sysop_first_name +
                       ", press a key to quit yelling..." + kLineEnd + kLineEnd,
                   false);
  }
  terminal_.send(terminal_.colour(7, 0));
}

void Yell::send_prompt(int colour, bool first) {
  const std::string prompt = state_.settings.yell_prompt + " ";
  if (!songs_.empty()) {
    // The song is the sysop's alarm; the bells are for the caller.
    terminal_.send("\a\a", false);
    terminal_.send(terminal_.colour(colour, 0) + prompt);
  } else {
    const std::string colour_text = terminal_.colour(colour, 0);
    terminal_.send(first ? "\a\a" + colour_text + prompt : colour_text + "\a\a" + prompt);
  }
}

void Yell::choose_song() {
  song_.close();
  while (!songs_.empty()) {
    const double fraction = std::generate_canonical<double, 32>(random_);
    const size_t index = static_cast<size_t>(SongIndex(fraction, static_cast<int>(songs_.size())));
    const std::string name = state_.settings.song_directory + songs_[index];
    if (song_.open(services_.files->resolve(name))) return;
    songs_.erase(songs_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void Yell::step_lights(int64_t now, bool after_note) {
  if (!after_note && now < next_light_ms_) return;
  set_locks(ChaseLights(kept_, pattern_));
  pattern_ = NextChasePattern(pattern_);
  next_light_ms_ = now + kLightStepMs;
}

void Yell::read_keys() {
  std::optional<Key> key = terminal_.local_key();
  // An Escape typed at the end of a note is still waiting to be told from
  // Alt; it belongs to this pass all the same.
  if (!key && terminal_.console().key_timeout_ms() > 0) {
    terminal_.wait_input(Terminal::Input::kLocal, terminal_.now_ms() + terminal_.console().key_timeout_ms());
    key = terminal_.local_key();
  }
  if (key) {
    yell_ = key->ch == keys::kEscape ? YellState::kAborted : YellState::kAnswered;
  } else if (terminal_.received() != 0) {
    yell_ = YellState::kCallerGaveUp;
  }
}

Yell::SongStep Yell::song_step() {
  if (songs_.empty()) return SongStep::kNothing;
  if (song_.at_end()) {
    choose_song();
    // An empty song would otherwise be reopened without a pause.
    return song_.at_end() ? SongStep::kNothing : SongStep::kOpened;
  }
  std::optional<Note> note = song_.next_note(previous_frequency_);
  if (!note) return SongStep::kNothing;
  previous_frequency_ = note->frequency;
  play(*note);
  return SongStep::kPlayed;
}

void Yell::play(const Note& note) {
  const bool sounds = note.frequency > 0 && services_.speaker != nullptr;
  // Frequencies the timer cannot divide (below 19 Hz, above 1193280 Hz)
  // come out as silence of the note's length.
  if (sounds) services_.speaker->tone(note.frequency);
  terminal_.pause_until(NoteEndMs(terminal_.now_ms(), note.duration));
  if (sounds) services_.speaker->silence();
}

YellState Yell::run() {
  show_yell_screen();

  const LocalTime local = services_.clock->now();
  random_.seed(static_cast<uint32_t>(local.hour * 3600 + local.minute * 60 + local.second));
  songs_ = state_.settings.songs;
  choose_song();
  send_prompt(counter_ - 1, true);

  const int64_t start = terminal_.now_ms();
  const int64_t yell_ms = int64_t{state_.bbs.yell_seconds} * 1000;
  int64_t last_prompt = start;
  kept_ = services_.locks != nullptr ? services_.locks->read() : LockStates{};
  YellGuard guard(services_, kept_);
  set_locks(LightsOff(kept_));
  pattern_ = kFirstChasePattern;
  next_light_ms_ = start;

  bool after_note = false;
  for (;;) {
    const int64_t now = terminal_.now_ms();
    step_lights(now, after_note);
    if (now - last_prompt > kPromptEveryMs) {
      last_prompt = now;
      const std::string wipe =
          PromptWipe(terminal_.console().screen().cursor_col(), state_.settings.yell_prompt.size() + 1);
      if (!wipe.empty()) terminal_.send(wipe);
      send_prompt(counter_, false);
      counter_ = NextPromptCounter(counter_);
    }
    read_keys();
    const SongStep step = yell_ == YellState::kWaiting ? song_step() : SongStep::kNothing;
    after_note = step == SongStep::kPlayed;
    if (terminal_.now_ms() - start > yell_ms || yell_ != YellState::kWaiting) break;
    if (step == SongStep::kNothing) {
      // "More than" the prompt time and the yell length: one past each.
      const int64_t due = std::min({last_prompt + kPromptEveryMs + 1, next_light_ms_, start + yell_ms + 1});
      terminal_.wait_input(Terminal::Input::kEither, due);
    }
  }
  song_.close();
  return yell_;
}

}  // namespace

int NextPromptCounter(int counter) { return counter + 1 > 15 ? 10 : counter + 1; }

std::string PromptWipe(int cursor_col, size_t prompt_length) {
  if (static_cast<size_t>(std::max(cursor_col, 0)) + prompt_length <= kLastColumn) return "";
  const size_t n = static_cast<size_t>(std::max(cursor_col - 1, 0));
  return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
}

int SongIndex(double fraction, int count) {
  if (count <= 0) return 0;
  // generate_canonical may round up to 1.0 itself: stay within the list.
  const int index = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * count);
  return std::min(index, count - 1);
}

int64_t NoteEndMs(int64_t now_ms, double hundredths) {
  const double d = std::clamp(hundredths, 0.0, kLongestNote);
  const int64_t ticks = static_cast<int64_t>(std::floor(d * kTicksPerSecond / 100.0)) + 1;
  return now_ms + MsUntilTick(now_ms, TicksAt(now_ms) + ticks);
}

YellState RunYell(Terminal& terminal) { return Yell(terminal).run(); }

}  // namespace yakka
