// The tones written to a WAV file, to hear or check a yell afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/speaker/speaker.h"

namespace yakka {

// The tones as a WAV file: 16-bit mono PCM at 44100 Hz. The file begins
// with the first note, however long the program ran before it; from there
// each call writes the sound of the time since the previous call, so the
// file holds every note and rest as long as it lasted, up to the end of
// the song. The time between songs is left out. The header is rewritten
// after each write so the file stays readable if the program is killed.
class WavSpeaker : public Speaker {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kAmplitude = 8000;

  // Null when the file cannot be created.
  static std::unique_ptr<WavSpeaker> Open(const std::string& path, const Clock& clock);
  ~WavSpeaker() override;
  void tone(double hz) override;
  void song_ended() override;

 private:
  WavSpeaker(int fd, const Clock& clock);
  void catch_up();
  bool write_header();

  int fd_;
  const Clock& clock_;
  bool started_ = false;  // a note of the current song has sounded
  int64_t start_ms_ = 0;  // when it did
  int64_t start_samples_ = 0;  // samples in the file then
  int64_t written_ = 0;  // samples in the file
  int64_t phase_ = 0;    // samples since the current tone began
  double hz_ = 0;        // the timer's tone, 0 while silent
  bool broken_ = false;
};

}  // namespace yakka
