// A scripted terminal for the utility's tests: keys come from a script,
// time is a FakeClock that waits advance, tones are recorded with the time
// they started. Keys marked as typed ahead are already waiting when the
// program looks (so type-ahead handling can be shown); the others arrive
// only when the program waits for a key.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/screen/cp437.h"
#include "common/keyboard/key.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_speaker.h"
#include "utility/utility_terminal.h"

namespace yakka::cfg::test {

class FakeUtilityTerminal : public UtilityTerminal {
 public:
  FakeUtilityTerminal() : speaker_(clock_) {}

  // Keys that arrive while the program waits.
  void type(std::initializer_list<Key> keys) {
    for (Key k : keys) script_.push_back({k, false});
  }
  void type_text(const std::string& text) {
    for (char c : text) script_.push_back({Key::Char(static_cast<uint8_t>(c)), false});
  }
  // Keys already waiting when the program next looks at the keyboard.
  void type_ahead(std::initializer_list<Key> keys) {
    for (Key k : keys) script_.push_back({k, true});
  }
  size_t keys_left() const { return script_.size(); }

  CellBuffer& screen() override { return screen_; }
  void present() override { ++presents; }
  bool monochrome() const override { return mono; }
  std::optional<Key> poll_key() override {
    if (script_.empty() || !script_.front().ahead) return std::nullopt;
    Key k = script_.front().key;
    script_.pop_front();
    return k;
  }
  Key wait_key() override {
    // The screen as the sysop sees it while the program waits.
    shots.push_back(screen_);
    if (script_.empty()) throw std::runtime_error("the test ran out of keys");
    Key k = script_.front().key;
    script_.pop_front();
    return k;
  }
  void sleep_until(int64_t monotonic_ms) override {
    if (monotonic_ms > clock_.monotonic_ms()) clock_.advance_ms(monotonic_ms - clock_.monotonic_ms());
  }
  void animation_step() override { ++animation_steps; }
  Speaker& speaker() override { return speaker_; }
  const Clock& clock() const override { return clock_; }
  int run_command(const std::string& command) override {
    commands.push_back(command);
    return 0;
  }

  // Screen row as text (bytes of code page 437).
  std::string row(int r) const { return screen_.row_text(r); }
  uint8_t attr(int r, int c) const { return screen_.at(r, c).attr; }
  // Row of the screen at the n-th wait for a key (from 0; -1 the last), in
  // UTF-8 so tests compare with readable literals.
  std::string shot_row(int n, int r) const { return Cp437ToUtf8(shot(n).row_text(r)); }
  uint8_t shot_attr(int n, int r, int c) const { return shot(n).at(r, c).attr; }
  const CellBuffer& shot(int n) const {
    return shots.at(n < 0 ? shots.size() - static_cast<size_t>(-n) : static_cast<size_t>(n));
  }
  std::vector<CellBuffer> shots;

  yakka::test::FakeClock clock_;
  yakka::test::FakeSpeaker speaker_;
  bool mono = false;
  int presents = 0;
  int animation_steps = 0;
  std::vector<std::string> commands;

 private:
  struct Scripted {
    Key key;
    bool ahead;
  };
  CellBuffer screen_;
  std::deque<Scripted> script_;
};

inline constexpr Key kEnterKey = Key::Char(13);
inline constexpr Key kEscKey = Key::Char(27);
inline Key Ext(uint8_t scan) { return Key::Extended(scan); }
inline Key Ch(char c) { return Key::Char(static_cast<uint8_t>(c)); }

inline std::string TrimTrailing(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Number of error beeps (three 1500 Hz tones each).
inline int ErrorBeeps(const yakka::test::FakeSpeaker& s) {
  int n = 0;
  for (auto& t : s.tones)
    if (t.hz == 1500) ++n;
  return n / 3;
}

}  // namespace yakka::cfg::test
