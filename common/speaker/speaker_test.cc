/*
 * Checks the tone arithmetic, the WAV backend's files, the choice of backend and the ALSA speaker.
 * The WAV tests run on a fake clock: a note is begun with tone, the clock is advanced by the
 * note's length, and the next call or the speaker's end fixes how many samples it gets, at 44100 a
 * second. The file is then loaded and its bytes are decoded without the speaker's own code. Tests
 * that need sox, a virtual console or ALSA's null device skip themselves where there is none.
 */
#include "common/speaker/speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/speaker/speaker_backends.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

TEST(ToneDivisor, RoundsTheTimerDivisorAndRefusesWhatTheTimerCannotHold) {
  // 1193280 / 19 = 62804.2 fits 16 bits, while 1193280 / 18 = 66293.3 does not and gives 0. At the
  // other end 2386559 Hz gives just over 0.5, rounded to 1, and 2386561 Hz just under, rounded to
  // 0.
  struct Case {
    int hz, divisor;
  } cases[] = {
      {440, 2712},  {1000, 1193},    {1500, 796},     {1750, 682},     {19, 62804},
      {18, 0},      {1, 0},          {0, 0},          {-440, 0},       {1193280, 1},
      {2386559, 1}, {2386561, 0},    {INT_MAX, 0},    {INT_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToneDivisor(c.hz), c.divisor) << c.hz;
  // A fraction of a hertz counts before the rounding.
  EXPECT_EQ(ToneDivisor(36.5), 32693);
  // 1193280 / 36.49 = 32701.6, so 32702; cut to a whole 36 Hz it would be 33147.
  EXPECT_EQ(ToneDivisor(36.49), 32702);
}

TEST(TimerTone, IsWhatTheDivisorSounds) {
  // 1193280 / 5000 = 238.7 rounds to 239, and 1193182 / 239 = 4992.39: one constant gives the
  // divisor, the other the tone.
  EXPECT_NEAR(TimerTone(5000), 4992.39, 0.01);  // divisor 239
  EXPECT_NEAR(TimerTone(440), 439.97, 0.01);    // divisor 2712
  EXPECT_EQ(TimerTone(18), 0);
  EXPECT_EQ(TimerTone(0), 0);
}

// A WAV file as the speaker leaves it, decoded byte by byte.
struct Wav {
  std::string bytes;
  uint32_t u32(size_t at) const {
    uint32_t v = 0;
    // Little-endian, so the highest byte is taken first. The cast to uint8_t keeps a byte above
    // 0x7F from being extended with its sign.
    for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  }
  uint16_t u16(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
  }
  size_t samples() const { return (bytes.size() - 44) / 2; }
  int sample(size_t i) const { return static_cast<int16_t>(u16(44 + 2 * i)); }

  // Sign changes within samples [from, to), and whether any is silent.
  int crossings(size_t from, size_t to) const {
    int n = 0;
    // Counts changes between neighbours inside the range, so a range of n half periods gives n -
    // 1. A silent sample counts as not positive.
    for (size_t i = from + 1; i < to; ++i) n += (sample(i) > 0) != (sample(i - 1) > 0);
    return n;
  }
  bool silent(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
      if (sample(i) != 0) return false;
    }
    return true;
  }
  bool loud(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i) {
      if (sample(i) == 0) return false;
    }
    return true;
  }
};

class WavSpeakerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeScratchDirectory("yakka-wav");
    path_ = dir_ + "/song.wav";
  }
  void TearDown() override { fs::remove_all(dir_); }
  Wav Load() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return Wav{s.str()};
  }
  std::unique_ptr<Speaker> Open() { return OpenSpeaker("wav:" + path_, -1, clock_); }

  test::FakeClock clock_;
  std::string dir_, path_;
};

TEST_F(WavSpeakerTest, HeaderDescribes16BitMonoPcm) {
  Open().reset();
  Wav w = Load();
  ASSERT_EQ(w.bytes.size(), 44u);
  EXPECT_EQ(w.bytes.substr(0, 4), "RIFF");
  // 44 bytes of header less the 8 that the RIFF size leaves out.
  EXPECT_EQ(w.u32(4), 36u);
  EXPECT_EQ(w.bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(w.u32(16), 16u);
  EXPECT_EQ(w.u16(20), 1);  // PCM
  EXPECT_EQ(w.u16(22), 1);  // mono
  EXPECT_EQ(w.u32(24), 44100u);
  EXPECT_EQ(w.u32(28), 88200u);
  EXPECT_EQ(w.u16(32), 2);
  EXPECT_EQ(w.u16(34), 16);
  EXPECT_EQ(w.bytes.substr(36, 4), "data");
  EXPECT_EQ(w.u32(40), 0u);
}

TEST_F(WavSpeakerTest, NotesLastAsLongAsTheySoundedAtTheirFrequency) {
  auto speaker = Open();
  clock_.advance_ms(100);  // no file before the first note
  speaker->tone(0);
  clock_.advance_ms(100);
  speaker->tone(440);
  clock_.advance_ms(1000);
  speaker->tone(0);
  clock_.advance_ms(250);
  speaker->tone(1000);
  clock_.advance_ms(500);
  speaker->tone(2000);  // straight on to the next note
  clock_.advance_ms(55);
  speaker->tone(10);  // too low for the timer: silence
  clock_.advance_ms(200);
  speaker.reset();

  Wav w = Load();
  // 55 ms is 2425.5 samples, of which 2425 are expected; the other lengths come out whole, such as
  // 250 ms = 11025.
  const size_t a = 0, b = a + 44100, c = b + 11025, d = c + 22050, e = d + 2425, end = e + 8820;
  ASSERT_EQ(w.samples(), end);
  EXPECT_TRUE(w.loud(a, b));
  EXPECT_EQ(w.crossings(a, b), 2 * 440 - 1);
  EXPECT_TRUE(w.silent(b, c));
  EXPECT_TRUE(w.loud(c, d));
  EXPECT_EQ(w.crossings(c, d), 1000);  // divisor 1193: 1000.15 Hz, a little over 500 periods
  EXPECT_TRUE(w.loud(d, e));
  // 2000 Hz has divisor 597 and sounds at 1998.6 Hz: 219.9 half periods in 55 ms, so 220 are begun
  // with 219 changes between them.
  EXPECT_EQ(w.crossings(d, e), 219);  // 2000 Hz for 55 ms: 110 periods
  EXPECT_TRUE(w.silent(e, end));
}

// Songs follow each other in the file, each as long as it lasted: neither
// the time before the first note nor the time between songs is in it.
TEST_F(WavSpeakerTest, TimeOutsideSongsIsLeftOut) {
  auto speaker = Open();
  clock_.advance_ms(60000);
  speaker->tone(440);
  clock_.advance_ms(100);
  speaker->silence();
  clock_.advance_ms(50);  // a rest at the song's end is part of it
  speaker->song_ended();
  clock_.advance_ms(30000);
  speaker->tone(880);
  clock_.advance_ms(200);
  speaker->silence();
  speaker->song_ended();
  clock_.advance_ms(5000);
  speaker.reset();

  Wav w = Load();
  ASSERT_EQ(w.samples(), 4410u + 2205 + 8820);
  EXPECT_TRUE(w.loud(0, 4410));
  EXPECT_TRUE(w.silent(4410, 6615));
  // The second song starts at 4410 + 2205 = 6615, straight after the first; the 30 seconds between
  // them leave no samples.
  EXPECT_TRUE(w.loud(6615, 15435));
}

TEST_F(WavSpeakerTest, HeaderIsValidAfterEveryWrite) {
  auto speaker = Open();
  speaker->tone(440);
  clock_.advance_ms(100);
  // The first note's length is known only now, so this call writes its 4410 samples; the new one
  // has none yet.
  speaker->tone(880);
  Wav w = Load();  // the program could be killed now
  EXPECT_EQ(w.samples(), 4410u);
  EXPECT_EQ(w.u32(40), 4410u * 2);
  EXPECT_EQ(w.u32(4), 36u + 4410 * 2);
  clock_.advance_ms(10);
  speaker->silence();
  EXPECT_EQ(Load().u32(40), 4851u * 2);
}

TEST_F(WavSpeakerTest, ClockGoingBackWritesNothing) {
  auto speaker = Open();
  speaker->tone(440);
  clock_.advance_ms(10);
  speaker->tone(440);
  // The repeated tone has already written 441 samples for 10 ms; going back must add none and not
  // turn a negative time into a huge count.
  clock_.advance_ms(-5000);
  speaker->tone(0);
  EXPECT_EQ(Load().samples(), 441u);
}

TEST_F(WavSpeakerTest, SoxHearsTheFrequencyAndLength) {
  if (system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  {
    auto speaker = Open();
    speaker->tone(440);
    clock_.advance_ms(2000);
  }
  // Low-passing at 600 Hz twice weakens the square wave's overtones, the first at 1320 Hz, so that
  // the rough frequency follows the fundamental. sox writes its stat report to standard error,
  // hence 2>&1.
  std::string command = "sox '" + path_ + "' -n lowpass 600 lowpass 600 stat 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string report;
  char buf[256];
  while (fgets(buf, sizeof buf, out) != nullptr) report += buf;
  pclose(out);
  double seconds = 0, hz = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Length (seconds):", 0) == 0) seconds = std::stod(line.substr(17));
    if (line.rfind("Rough   frequency:", 0) == 0) hz = std::stod(line.substr(18));
  }
  EXPECT_NEAR(seconds, 2.0, 0.001) << report;
  EXPECT_NEAR(hz, 440, 440 * 0.03) << report;
}

TEST(OpenSpeaker, ChoosesTheBackendBySetting) {
  test::FakeClock clock;
  EXPECT_NE(dynamic_cast<OffSpeaker*>(OpenSpeaker("off", -1, clock).get()), nullptr);
  EXPECT_NE(dynamic_cast<OffSpeaker*>(OpenSpeaker("loud", -1, clock).get()), nullptr);
  EXPECT_NE(dynamic_cast<OffSpeaker*>(OpenSpeaker("wav:/no/such/dir/x.wav", -1, clock).get()), nullptr);
  EXPECT_NE(dynamic_cast<VtSpeaker*>(OpenSpeaker("vt", -1, clock).get()), nullptr);
  // Not a console: never vt, whatever sound device there is.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  EXPECT_FALSE(IsVirtualConsole(master));
  EXPECT_FALSE(IsVirtualConsole(-1));
  EXPECT_EQ(dynamic_cast<VtSpeaker*>(OpenSpeaker("", master, clock).get()), nullptr);
  EXPECT_EQ(dynamic_cast<VtSpeaker*>(OpenSpeaker("auto", master, clock).get()), nullptr);
  close(master);
}

TEST(OpenSpeaker, AutoTakesTheVirtualConsole) {
  int tty = open("/dev/tty1", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) GTEST_SKIP() << "no virtual console here";
  EXPECT_TRUE(IsVirtualConsole(tty));
  auto speaker = OpenSpeaker("auto", tty, test::FakeClock());
  EXPECT_NE(dynamic_cast<VtSpeaker*>(speaker.get()), nullptr);
  speaker->tone(440);
  speaker->silence();
  speaker.reset();
  close(tty);
}

TEST(AlsaSpeaker, ADeviceThatDoesNotOpenFailsQuietly) {
  // Standard error into a file of the test's own (GoogleTest's capture
  // writes to /tmp whatever TMPDIR says).
  const test::TempDir dir;
  const int saved = dup(2);
  const int file = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  ASSERT_EQ(dup2(file, 2), 2);
  const bool opened = AlsaSpeaker::Open("yakka_no_such_device") != nullptr;
  dup2(saved, 2);
  close(saved);
  close(file);
  EXPECT_FALSE(opened);
  // An empty file shows that ALSA's own error report was held back as well.
  EXPECT_EQ(dir.read("stderr"), "");
}

TEST(AlsaSpeaker, FeedsTonesAndStopsCleanly) {
  auto speaker = AlsaSpeaker::Open("null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device";
  speaker->tone(440);
  speaker->tone(880);
  speaker->silence();
  // 19 Hz is the lowest whole frequency the timer holds; it leaves a tone set, so the destructor
  // has to stop the thread during a note and not while it waits for one.
  speaker->tone(19);
  speaker.reset();  // joins the feeding thread while a tone sounds
}

}  // namespace
}  // namespace yakka
