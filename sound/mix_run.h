#pragma once
// The mixer's inner loop: one run of one channel, or of two channels that
// add into the same words.

#include <cstdint>

namespace sound {

// What one run of a channel works on, kept in registers by the frame copies.
struct FrameRegisters {
  const uint8_t* data;
  uint32_t pos;
  uint32_t frac;
  uint32_t stepInt;
  uint32_t stepFrac;
  const int16_t* row;  // the volume row: one load gives VolumeTable[r][s]
  uint16_t* acc;
  uint32_t base;  // accumulator word of the run's first frame
};

// Mixes k frames (k >= 1) into every word (mono) or every second word
// (stereo) from `base`; moves pos, frac and base on past the run.
void runCopiesMono(FrameRegisters& regs, uint32_t k);
void runCopiesStereo(FrameRegisters& regs, uint32_t k);
// The same for two channels at once; both start at a's `base`, and both
// bases move on.
void runPairMono(FrameRegisters& a, FrameRegisters& b, uint32_t k);
void runPairStereo(FrameRegisters& a, FrameRegisters& b, uint32_t k);

}  // namespace sound
