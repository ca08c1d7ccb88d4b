// The speaker backends behind OpenSpeaker, declared apart so tests can open
// each one directly.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/speaker.h"

typedef struct _snd_pcm snd_pcm_t;

namespace yakka {

// Silent, for terminals without a speaker; the notes keep their timing
// because the programs time them.
class OffSpeaker : public Speaker {
 public:
  void tone(double) override {}
};

// The PC speaker of a Linux virtual console.
class VtSpeaker : public Speaker {
 public:
  explicit VtSpeaker(int tty_fd) : fd_(tty_fd) {}
  ~VtSpeaker() override;
  void tone(double hz) override;

 private:
  int fd_;
};

bool IsVirtualConsole(int tty_fd);

// A square wave on an ALSA device. A small thread keeps the device fed
// while a tone sounds, so tone() never blocks the programs.
class AlsaSpeaker : public Speaker {
 public:
  // Null when the device does not open.
  static std::unique_ptr<AlsaSpeaker> Open(const char* device);
  ~AlsaSpeaker() override;
  void tone(double hz) override;

 private:
  explicit AlsaSpeaker(snd_pcm_t* pcm);
  void feed();

  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  double hz_ = 0;  // the timer's tone, 0 while silent
  bool quit_ = false;
  std::thread thread_;
};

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
