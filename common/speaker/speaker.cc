#include "common/speaker/speaker.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/speaker/speaker_backends.h"

namespace yakka {
namespace {

// The sound card, opened at the first note: a run that never plays a song
// never looks for a device (and ALSA's look-up is not cheap). A device
// that fails to open is not tried again; the notes then play silent.
class FirstNoteAlsaSpeaker : public Speaker {
 public:
  void tone(double hz) override {
    if (!tried_) {
      if (ToneDivisor(hz) == 0) return;  // silence needs no device
      tried_ = true;
      device_ = AlsaSpeaker::Open("default");
    }
    if (device_) device_->tone(hz);
  }

 private:
  bool tried_ = false;
  std::unique_ptr<AlsaSpeaker> device_;
};

}  // namespace

int ToneDivisor(double hz) {
  // Also false for NaN.
  if (!(hz > 0)) return 0;
  const double divisor = std::round(1193280.0 / hz);
  // Below 19 Hz the divisor no longer fits the timer's 16 bits, and far above
  // hearing it rounds to 0: neither is a tone the PC could play.
  return divisor >= 1 && divisor <= 0xFFFF ? static_cast<int>(divisor) : 0;
}

double TimerTone(double hz) {
  const int divisor = ToneDivisor(hz);
  return divisor == 0 ? 0 : kTimerClockHz / divisor;
}

std::unique_ptr<Speaker> OpenSpeaker(std::string_view setting, int tty_fd, const Clock& clock) {
  if (setting == "vt") return std::make_unique<VtSpeaker>(tty_fd);
  if (setting == "alsa" || setting == "auto" || setting.empty()) {
    if (setting != "alsa" && IsVirtualConsole(tty_fd)) return std::make_unique<VtSpeaker>(tty_fd);
    return std::make_unique<FirstNoteAlsaSpeaker>();
  }
  if (setting.substr(0, 4) == "wav:") {
    if (auto wav = WavSpeaker::Open(std::string(setting.substr(4)), clock)) return wav;
  }
  // "off", an unknown value, or a WAV file that cannot be written.
  return std::make_unique<OffSpeaker>();
}

}  // namespace yakka
