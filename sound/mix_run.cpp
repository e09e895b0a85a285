#include "sound/mix_run.h"

namespace sound {

namespace {

// Frames per pass of the copies below: a run of k frames enters the first
// pass at the copy that leaves a whole number of passes, so no frame tests
// for the end of the run, only each pass.
constexpr uint32_t PassFrames = 16;

// One channel's registers in the copies: the position and its fraction as
// one 32.32 number, so that one 64-bit addition moves both (the carry out of
// the whole part is dropped, as the 32-bit position wraps).
struct Voice {
  const uint8_t* data;
  uint64_t position;
  uint64_t step;
  const int16_t* row;

  explicit Voice(const FrameRegisters& regs)
      : data(regs.data),
        position(uint64_t{regs.pos} << 32 | regs.frac),
        step(uint64_t{regs.stepInt} << 32 | regs.stepFrac),
        row(regs.row) {}

  // The frame's value, read at the position before the step, no
  // interpolation.
  [[gnu::always_inline]] int16_t next() {
    const int16_t value = row[data[static_cast<uint32_t>(position >> 32)]];
    position += step;
    return value;
  }

  void store(FrameRegisters& regs, uint32_t k, uint32_t stride) const {
    regs.pos = static_cast<uint32_t>(position >> 32);
    regs.frac = static_cast<uint32_t>(position);
    regs.base += k * stride;
  }
};

// The voices of a pass and the accumulator's address, counted from where
// copy 0 of the pass writes so that each copy reaches its word at a fixed
// displacement. The first pass may start before the run's first word; its
// address is worked out as a number and only the run's words are touched.
struct OneVoice {
  Voice a;
  uintptr_t words;
  uint16_t add(uint16_t word) { return static_cast<uint16_t>(word + a.next()); }
};
struct TwoVoices {
  Voice a;
  Voice b;
  uintptr_t words;
  uint16_t add(uint16_t word) { return static_cast<uint16_t>(word + a.next() + b.next()); }
};

template <uint32_t Stride, typename Registers>
[[gnu::always_inline]] inline void mixFrame(Registers& r, uint32_t copy) {
  uint16_t& word = *reinterpret_cast<uint16_t*>(r.words + copy * Stride * sizeof(uint16_t));
  word = r.add(word);
}

// Mixes k frames of every voice into the words from r.words on. Each word
// is read and written once whatever the number of voices: 16-bit sums wrap,
// so adding the voices together first gives the same word as one by one.
template <uint32_t Stride, typename Registers>
void runCopies(Registers& r, uint32_t k) {
  if (k == 0) return;
  const uint32_t skip = (PassFrames - k % PassFrames) % PassFrames;
  uint32_t passes = (k + skip) / PassFrames;
  r.words -= uintptr_t{skip * Stride} * sizeof(uint16_t);
  // clang-format off
  switch (skip) {
    case 0:
      do {
        mixFrame<Stride>(r, 0); [[fallthrough]];
        case 1: mixFrame<Stride>(r, 1); [[fallthrough]];
        case 2: mixFrame<Stride>(r, 2); [[fallthrough]];
        case 3: mixFrame<Stride>(r, 3); [[fallthrough]];
        case 4: mixFrame<Stride>(r, 4); [[fallthrough]];
        case 5: mixFrame<Stride>(r, 5); [[fallthrough]];
        case 6: mixFrame<Stride>(r, 6); [[fallthrough]];
        case 7: mixFrame<Stride>(r, 7); [[fallthrough]];
        case 8: mixFrame<Stride>(r, 8); [[fallthrough]];
        case 9: mixFrame<Stride>(r, 9); [[fallthrough]];
        case 10: mixFrame<Stride>(r, 10); [[fallthrough]];
        case 11: mixFrame<Stride>(r, 11); [[fallthrough]];
        case 12: mixFrame<Stride>(r, 12); [[fallthrough]];
        case 13: mixFrame<Stride>(r, 13); [[fallthrough]];
        case 14: mixFrame<Stride>(r, 14); [[fallthrough]];
        case 15: mixFrame<Stride>(r, 15);
        r.words += PassFrames * Stride * sizeof(uint16_t);
      } while (--passes != 0);
      break;
    default:
      break;
  }
  // clang-format on
}

uintptr_t firstWord(const FrameRegisters& regs) {
  return reinterpret_cast<uintptr_t>(regs.acc + regs.base);
}

template <uint32_t Stride>
void runOne(FrameRegisters& regs, uint32_t k) {
  OneVoice r{Voice(regs), firstWord(regs)};
  runCopies<Stride>(r, k);
  r.a.store(regs, k, Stride);
}

template <uint32_t Stride>
void runTwo(FrameRegisters& a, FrameRegisters& b, uint32_t k) {
  TwoVoices r{Voice(a), Voice(b), firstWord(a)};
  runCopies<Stride>(r, k);
  r.a.store(a, k, Stride);
  r.b.store(b, k, Stride);
}

}  // namespace

void runCopiesMono(FrameRegisters& regs, uint32_t k) {
  runOne<1>(regs, k);
}
void runCopiesStereo(FrameRegisters& regs, uint32_t k) {
  runOne<2>(regs, k);
}
void runPairMono(FrameRegisters& a, FrameRegisters& b, uint32_t k) {
  runTwo<1>(a, b, k);
}
void runPairStereo(FrameRegisters& a, FrameRegisters& b, uint32_t k) {
  runTwo<2>(a, b, k);
}

}  // namespace sound
