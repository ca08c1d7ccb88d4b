// The PC speaker: a square wave of a frequency until told to stop. The
// programs time their notes themselves on the 18.2 Hz tick; a backend only
// starts and stops the sound. YAKKA_SPEAKER chooses the backend: vt, alsa,
// wav:PATH, off, or auto (vt on a virtual console, else alsa when a sound
// device opens, else off).
#pragma once

#include <memory>
#include <string_view>

#include "common/clock.h"

namespace yakka {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds `hz` until the next call; 0 or less is silence. What sounds is
  // the tone of the timer's divisor for `hz` (TimerTone), as on the PC.
  virtual void tone(double hz) = 0;
  void silence() { tone(0); }
  // The song is over (the speaker silent): the time until the next note is
  // no rest of it. Only a recording backend has anything to do.
  virtual void song_ended() {}
};

// The timer divisor the PC uses for a frequency (1193280 / hz, rounded), or
// 0 when the timer cannot play it: 0 Hz or less, below 19 Hz (the divisor
// no longer fits 16 bits) or so high that it rounds to 0. Every backend
// plays silence for those.
int ToneDivisor(double hz);

// The timer's input clock: what a divisor divides to give the tone.
inline constexpr double kTimerClockHz = 1193182;
// The frequency the PC speaker sounds for `hz`: the timer clock divided by
// ToneDivisor(hz), so TONE 5000 sounds 4992.4 Hz; 0 for silence.
double TimerTone(double hz);

// `setting` is the value of YAKKA_SPEAKER (empty means auto). `tty_fd` is the
// console, for the vt backend. The wav backend takes sample counts from
// `clock`, so the file holds the notes as long as they really sounded.
std::unique_ptr<Speaker> OpenSpeaker(std::string_view setting, int tty_fd, const Clock& clock);

}  // namespace yakka
