// A square wave on an ALSA device, for machines without a PC speaker.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/speaker/speaker.h"

typedef struct _snd_pcm snd_pcm_t;

namespace yakka {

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

}  // namespace yakka
