#include "sound/mix_run.h"

#include "sound/mixer.h"

namespace sound {

namespace {

// One frame: read at the position before the step, no interpolation; the
// carry of the fraction moves the position on with the whole step.
template <uint32_t Stride>
[[gnu::always_inline]] inline void mixFrame(FrameRegisters& r, uint32_t copy) {
  const uint8_t sample = r.data[r.pos];
  const uint32_t frac = r.frac + r.stepFrac;
  const uint32_t carry = frac < r.frac ? 1 : 0;
  r.frac = frac;
  uint16_t& word = r.acc[r.base + copy * Stride];
  word = static_cast<uint16_t>(word + r.row[sample]);
  r.pos += r.stepInt + carry;
}

// The frame step laid out as 1024 straight-line copies. A run of k frames
// enters at copy 1024 - k, with the words moved back to match, and stops at
// their end: no frame tests for the end of the run.
template <uint32_t Stride>
void runCopies(FrameRegisters& regs, uint32_t k) {
  FrameRegisters r = regs;
  r.base = regs.base - (MaxRunFrames - k) * Stride;  // wraps; copy 1024 - k lands on base
  switch (MaxRunFrames - k) {
#include "sound/mix_copies.inc"
    default:
      break;
  }
  regs.pos = r.pos;
  regs.frac = r.frac;
  regs.base += k * Stride;
}

}  // namespace

void runCopiesMono(FrameRegisters& regs, uint32_t k) {
  runCopies<1>(regs, k);
}
void runCopiesStereo(FrameRegisters& regs, uint32_t k) {
  runCopies<2>(regs, k);
}

}  // namespace sound
