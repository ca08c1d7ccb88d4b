// The tones written to a WAV file, to hear or check a yell afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/speaker/speaker.h"

namespace yakka {

// The tones as a WAV file: 16-bit mono PCM at 44100 Hz. Each call writes
// the sound of the time since the previous call, so the file holds every
// note as long as it sounded; the header is rewritten after each write so
// the file stays readable if the program is killed.
class WavSpeaker : public Speaker {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kAmplitude = 8000;

  // Null when the file cannot be created.
  static std::unique_ptr<WavSpeaker> Open(const std::string& path, const Clock& clock);
  ~WavSpeaker() override;
  void tone(double hz) override;

 private:
  WavSpeaker(int fd, const Clock& clock);
  void catch_up();
  bool write_header();

  int fd_;
  const Clock& clock_;
  int64_t start_ms_;
  int64_t written_ = 0;  // samples in the file
  int64_t phase_ = 0;    // samples since the current tone began
  double hz_ = 0;        // the timer's tone, 0 while silent
  bool broken_ = false;
};

}  // namespace yakka
