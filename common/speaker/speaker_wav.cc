#include "common/speaker/speaker_wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace yakka {

namespace {

constexpr int kHeaderBytes = 44;
constexpr int kChunkSamples = 4096;
// The RIFF sizes are 32-bit: the file stops growing before they overflow.
constexpr int64_t kMaxSamples = (int64_t{0xFFFFFFFF} - kHeaderBytes) / 2;

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

bool WriteAt(int fd, const unsigned char* bytes, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<WavSpeaker> WavSpeaker::Open(const std::string& path, const Clock& clock) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::unique_ptr<WavSpeaker> wav(new WavSpeaker(fd, clock));
  if (!wav->write_header()) return nullptr;
  return wav;
}

WavSpeaker::WavSpeaker(int fd, const Clock& clock) : fd_(fd), clock_(clock) {}

WavSpeaker::~WavSpeaker() {
  catch_up();
  close(fd_);
}

void WavSpeaker::tone(double hz) {
  catch_up();
  const double sounding = TimerTone(hz);
  if (!started_ && sounding != 0) {
    started_ = true;
    start_ms_ = clock_.monotonic_ms();
    start_samples_ = written_;
  }
  if (sounding != hz_) phase_ = 0;
  hz_ = sounding;
}

void WavSpeaker::song_ended() {
  catch_up();
  started_ = false;
  hz_ = 0;
}

// The header of a canonical PCM WAV file holding `written_` samples.
bool WavSpeaker::write_header() {
  unsigned char h[kHeaderBytes];
  uint32_t data_bytes = static_cast<uint32_t>(written_ * 2);
  h[0] = 'R', h[1] = 'I', h[2] = 'F', h[3] = 'F';
  Put32(h + 4, 36 + data_bytes);
  h[8] = 'W', h[9] = 'A', h[10] = 'V', h[11] = 'E';
  h[12] = 'f', h[13] = 'm', h[14] = 't', h[15] = ' ';
  Put32(h + 16, 16);         // size of the format chunk
  Put16(h + 20, 1);          // PCM
  Put16(h + 22, 1);          // mono
  Put32(h + 24, kRate);      // samples a second
  Put32(h + 28, kRate * 2);  // bytes a second
  Put16(h + 32, 2);          // bytes a sample
  Put16(h + 34, 16);         // bits a sample
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  Put32(h + 40, data_bytes);
  return WriteAt(fd_, h, sizeof h, 0);
}

// Writes the sound from the last call until now: the current tone as a
// square wave, or silence.
void WavSpeaker::catch_up() {
  if (broken_ || !started_) return;
  int64_t elapsed = clock_.monotonic_ms() - start_ms_;
  if (elapsed < 0) elapsed = 0;
  if (elapsed > kMaxSamples / kRate * 1000 + 1000) elapsed = kMaxSamples / kRate * 1000 + 1000;
  int64_t target = start_samples_ + elapsed * kRate / 1000;
  if (target > kMaxSamples) target = kMaxSamples;
  if (target <= written_) return;

  unsigned char chunk[kChunkSamples * 2];
  while (written_ < target) {
    int count = target - written_ < kChunkSamples ? static_cast<int>(target - written_) : kChunkSamples;
    for (int i = 0; i < count; ++i) {
      int sample = 0;
      if (hz_ != 0) {
        // Half periods counted from the start of the tone: even ones are high.
        bool high = static_cast<int64_t>(2.0 * static_cast<double>(phase_) * hz_ / kRate) % 2 == 0;
        sample = high ? kAmplitude : -kAmplitude;
        ++phase_;
      }
      Put16(chunk + 2 * i, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(sample))));
    }
    if (!WriteAt(fd_, chunk, static_cast<size_t>(count) * 2, kHeaderBytes + written_ * 2)) {
      broken_ = true;  // a full disk silences the speaker, it does not stop the door
      return;
    }
    written_ += count;
  }
  if (!write_header()) broken_ = true;
}

}  // namespace yakka
