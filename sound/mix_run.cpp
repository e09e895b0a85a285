#include "sound/mix_run.h"

#include "sound/mixer.h"

namespace sound {

namespace {

// The registers of the frame copies: the position and its fraction as one
// 32.32 number, so that one 64-bit addition moves both (the carry out of
// the whole part is dropped, as the 32-bit position wraps), and the words
// addressed from where copy 0 would write, so that each copy reaches its
// word at a fixed displacement.
struct CopyRegisters {
  const uint8_t* data;
  uint64_t position;
  uint64_t step;
  const int16_t* row;
  uint16_t* words;
};

// One frame: read at the position before the step, no interpolation.
template <uint32_t Stride>
[[gnu::always_inline]] inline void mixFrame(CopyRegisters& r, uint32_t copy) {
  const uint8_t sample = r.data[static_cast<uint32_t>(r.position >> 32)];
  uint16_t& word = r.words[copy * Stride];
  word = static_cast<uint16_t>(word + r.row[sample]);
  r.position += r.step;
}

// The frame step laid out as 1024 straight-line copies. A run of k frames
// enters at copy 1024 - k, with the words moved back to match, and stops at
// their end: no frame tests for the end of the run.
template <uint32_t Stride>
void runCopies(FrameRegisters& regs, uint32_t k) {
  // Copy 1024 - k lands on the run's first word. The words of the copies
  // before it are never touched, so their address may lie outside the
  // accumulator: it is worked out as a number, not through the array.
  const uintptr_t first = reinterpret_cast<uintptr_t>(regs.acc + regs.base);
  const uintptr_t back = uintptr_t{(MaxRunFrames - k) * Stride} * sizeof(uint16_t);
  CopyRegisters r{regs.data, uint64_t{regs.pos} << 32 | regs.frac,
                  uint64_t{regs.stepInt} << 32 | regs.stepFrac, regs.row,
                  reinterpret_cast<uint16_t*>(first - back)};
  switch (MaxRunFrames - k) {
#include "sound/mix_copies.inc"
    default:
      break;
  }
  regs.pos = static_cast<uint32_t>(r.position >> 32);
  regs.frac = static_cast<uint32_t>(r.position);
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
