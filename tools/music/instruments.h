#pragma once
// The module's 22 instruments, synthesised from fixed formulas and seeds so
// that every build writes the same bytes.

#include <cstdint>
#include <vector>

#include "tools/music/s3m_writer.h"

namespace music {

// Instrument numbers as the patterns name them (1-based).
enum Instrument : uint8_t {
  Kick = 1,
  Snare,
  Clap,
  ClosedHat,
  OpenHat,
  Crash,
  Tom,
  Bass,
  Reese,
  PadMinor,
  PadMajor,
  Pluck,
  Lead,
  Bell,
  Stab,
  Riser,
  Boom,
  Vox,
  Rim,
  Zap,
  Drone,
  Noise,
  InstrumentCount = Noise
};

// Rate of the tonal samples: a 64-byte period then sounds as C4 (261.6 Hz)
// at note C-4.
inline constexpr uint32_t TonalRate = 16744;

// MIDI pitch that sounds when the instrument plays note C-4; drums sound
// as recorded at C-4.
int baseMidi(uint8_t instrument);

std::vector<Sample> synthesiseInstruments();

}  // namespace music
