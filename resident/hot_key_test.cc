/*
 * Feeds the hot-key decoder byte strings built to look like a keyboard's event stream and checks
 * how many presses it counts. Small helpers stack up from single fields to records, key taps and
 * whole chords. The tests cover which modifiers count, records cut at odd places, and recovery
 * after random bytes.
 */
#include "resident/hot_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace yakka {
namespace {

// Key codes as the kernel numbers them, written out here so that the decoder's use of the system
// header is checked against separate values.
constexpr int kSpace = 57, kLeftAlt = 56, kRightAlt = 100, kLeftCtrl = 29, kRightCtrl = 97,
              kLeftShift = 42, kRightShift = 54, kA = 30;
constexpr int kRelease = 0, kPress = 1, kRepeat = 2;

// Puts the lowest byte first: 0x0139 in two bytes goes out as 39 01.
void Put(std::string* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// struct input_event on x86_64: tv_sec (8), tv_usec (8), type (2), code (2),
// value (4), little-endian.
std::string Event(int type, int code, int value, uint64_t sec = 1000) {
  std::string e;
  Put(&e, sec, 8);
  // The time is filler of the right size; the decoder reads only type, code and value.
  Put(&e, 250000, 8);
  Put(&e, static_cast<uint64_t>(type), 2);
  Put(&e, static_cast<uint64_t>(code), 2);
  Put(&e, static_cast<uint32_t>(value), 4);
  return e;
}

std::string Key(int code, int value) { return Event(1, code, value); }
// A plain sync record has code 0 and changes nothing in the decoder. Code 3, used in a case below,
// is the one that clears the modifiers.
std::string Sync() { return Event(0, 0, 0); }
std::string Tap(int code) { return Key(code, kPress) + Sync() + Key(code, kRelease) + Sync(); }

// Holds `modifiers` down, taps the space bar, lets them go.
std::string Chord(std::vector<int> modifiers) {
  std::string bytes;
  for (int m : modifiers) bytes += Key(m, kPress) + Sync();
  bytes += Tap(kSpace);
  for (int m : modifiers) bytes += Key(m, kRelease) + Sync();
  return bytes;
}

TEST(HotKeyTest, RecordLayout) { EXPECT_EQ(Event(1, kSpace, kPress).size(), 24u); }

// The mask must be exactly Alt. Space is 0x39, so Alt alone gives 0x839, while Ctrl makes it
// 0xC39, left Shift 0xA39 and right Shift 0x939. Both Alt keys set the same bit, so holding the
// two still counts. A repeat also marks a modifier as down, which covers an Alt whose press was
// not seen.
TEST(HotKeyTest, OnlyAltAloneWithSpacePopsUp) {
  struct Case {
    const char* name;
    std::string bytes;
    int presses;
  } cases[] = {
      {"left alt", Chord({kLeftAlt}), 1},
      {"right alt", Chord({kRightAlt}), 1},
      {"both alts", Chord({kLeftAlt, kRightAlt}), 1},
      {"space alone", Tap(kSpace), 0},
      {"ctrl alt", Chord({kLeftCtrl, kLeftAlt}), 0},
      {"right ctrl alt", Chord({kRightCtrl, kRightAlt}), 0},
      {"shift alt", Chord({kLeftShift, kLeftAlt}), 0},
      {"right shift alt", Chord({kRightShift, kLeftAlt}), 0},
      {"alt other key", Key(kLeftAlt, kPress) + Tap(kA) + Key(kLeftAlt, kRelease), 0},
      {"alt released first",
       Key(kLeftAlt, kPress) + Key(kLeftAlt, kRelease) + Tap(kSpace), 0},
      {"alt held, space twice", Key(kLeftAlt, kPress) + Tap(kSpace) + Tap(kSpace), 2},
      {"held space repeats once",
       Key(kLeftAlt, kPress) + Key(kSpace, kPress) + Key(kSpace, kRepeat) + Key(kSpace, kRepeat) +
           Key(kSpace, kRelease),
       1},
      {"alt held by repeat", Key(kLeftAlt, kRepeat) + Tap(kSpace), 1},
      {"ctrl let go before space",
       Key(kLeftCtrl, kPress) + Key(kLeftAlt, kPress) + Key(kLeftCtrl, kRelease) + Tap(kSpace), 1},
      {"not a key event: EV_MSC scan code", Key(kLeftAlt, kPress) + Event(4, 4, kSpace), 0},
      {"odd value ignored", Key(kLeftAlt, kPress) + Key(kSpace, 7), 0},
      {"events dropped forget alt",
       Key(kLeftAlt, kPress) + Event(0, 3, 0) + Tap(kSpace), 0},
  };
  for (const Case& c : cases) {
    // A new decoder for each case, because modifiers left down would carry over into the next.
    HotKeyDecoder decoder;
    EXPECT_EQ(decoder.feed(c.bytes), c.presses) << c.name;
  }
}

TEST(HotKeyTest, RecordsSplitAcrossReads) {
  std::string bytes = Chord({kLeftAlt}) + Chord({kRightAlt});
  // Each chord is 8 records of 24 bytes, 384 bytes for the two. Sizes 1, 5 and 23 never hold a
  // full record, and 25 leaves one byte more over after each read until the leftovers make up a
  // record of their own.
  for (size_t chunk : {1u, 5u, 23u, 25u, 100u}) {
    HotKeyDecoder decoder;
    int presses = 0;
    // The results are added up because feed() counts afresh on every call.
    for (size_t at = 0; at < bytes.size(); at += chunk) presses += decoder.feed(bytes.substr(at, chunk));
    EXPECT_EQ(presses, 2) << chunk;
  }
}

TEST(HotKeyTest, GarbageLeavesTheDecoderWorking) {
  std::string garbage;
  uint32_t state = 12345;
  for (int i = 0; i < 24 * 500 + 7; ++i) {
    // A fixed seed and unsigned wrap-around give the same bytes on each run.
    state = state * 1103515245 + 12345;
    garbage.push_back(static_cast<char>(state >> 24));
  }
  HotKeyDecoder decoder;
  // The count is ignored, since random records may happen to form a hot key.
  decoder.feed(garbage);
  // Whatever state the garbage left, a clean release of every modifier
  // brings back the plain behaviour.
  std::string release;
  for (int m : {kLeftAlt, kRightAlt, kLeftCtrl, kRightCtrl, kLeftShift, kRightShift})
    release += Key(m, kRelease);
  // 12007 bytes leave 7 over, so 17 zero bytes complete that record. Without them the releases
  // would be read out of step. The zeros cover its type and code, making it a plain sync.
  std::string tail = garbage.size() % 24 ? std::string(24 - garbage.size() % 24, '\0') : "";
  decoder.feed(tail + release);
  EXPECT_EQ(decoder.feed(Tap(kSpace)), 0);
  EXPECT_EQ(decoder.feed(Chord({kLeftAlt})), 1);
}

}  // namespace
}  // namespace yakka
