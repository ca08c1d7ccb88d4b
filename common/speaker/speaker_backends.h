// The speaker backends behind OpenSpeaker, declared apart so tests can open
// each one directly.
#pragma once

#include "common/speaker/speaker.h"
#include "common/speaker/speaker_alsa.h"
#include "common/speaker/speaker_vt.h"
#include "common/speaker/speaker_wav.h"

namespace yakka {

// Silent, for terminals without a speaker; the notes keep their timing
// because the programs time them.
class OffSpeaker : public Speaker {
 public:
  void tone(double) override {}
};

}  // namespace yakka
