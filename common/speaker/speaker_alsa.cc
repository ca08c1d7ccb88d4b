#include "common/speaker/speaker_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <vector>

namespace yakka {

namespace {

constexpr unsigned kRate = 44100;
// A fifth of the buffer at a time, so a change of tone is heard within a
// few milliseconds of the buffer's latency.
constexpr unsigned kLatencyUs = 20000;
constexpr snd_pcm_uframes_t kChunkFrames = 180;
constexpr int16_t kAmplitude = 8000;

// ALSA reports failures on stderr, which is the sysop's screen.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AlsaSpeaker> AlsaSpeaker::Open(const char* device) {
  snd_lib_error_set_handler(SilentAlsaErrors);
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking, so a device held by another program fails at
  // once instead of hanging the door; the feeding thread then blocks.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaSpeaker>(new AlsaSpeaker(pcm));
}

AlsaSpeaker::AlsaSpeaker(snd_pcm_t* pcm) : pcm_(pcm), thread_([this] { feed(); }) {}

AlsaSpeaker::~AlsaSpeaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
}

void AlsaSpeaker::tone(double hz) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hz_ = TimerTone(hz);
  }
  wake_.notify_one();
}

void AlsaSpeaker::feed() {
  std::vector<int16_t> chunk(kChunkFrames);
  int64_t phase = 0;
  double playing = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || hz_ != 0; });
    if (quit_) return;
    const double hz = hz_;
    lock.unlock();
    if (hz != playing) phase = 0;
    playing = hz;
    for (int16_t& sample : chunk) {
      bool high = static_cast<int64_t>(2.0 * static_cast<double>(phase) * hz / kRate) % 2 == 0;
      sample = high ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      ++phase;
    }
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, chunk.data(), kChunkFrames);
    if (n < 0) snd_pcm_recover(pcm_, static_cast<int>(n), 1);
    lock.lock();
    if (hz_ == 0 && !quit_) {
      // Let the last of the note play out, so it lasts as long as it should.
      lock.unlock();
      snd_pcm_drain(pcm_);
      snd_pcm_prepare(pcm_);
      playing = 0;
      lock.lock();
    }
  }
}

}  // namespace yakka
