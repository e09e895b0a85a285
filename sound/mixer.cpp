#include "sound/mixer.h"

#include <algorithm>
#include <new>
#include <optional>

#include "player/sequencer.h"
#include "sound/mix_run.h"

namespace sound {

MixerState mixerState;

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint32_t MixerMemoryAlign = 512;
constexpr uint32_t MaxVolumeRow = VolumeRows - 1;

// The frames of a run, cut so that every byte it reads lies below
// `available`: the run does not test per frame and may run past the
// sample's limit, into its continuation bytes and, with a fast step, beyond.
uint32_t readableRun(const player::ChannelState& ch, uint32_t pos, uint32_t frac, uint32_t k) {
  if (k == 0 || ch.sampleData == nullptr) return 0;
  const Wide start = Wide{pos} << 32 | frac;
  const Wide step = Wide{ch.stepInt} << 32 | ch.stepFrac;
  const Wide end = Wide{ch.sampleAvailable} << 32;
  if (start + (k - 1) * step < end) return k;
  if (start >= end) return 0;
  const Wide readable = (end - start + step - 1) / step;  // step > 0 here
  return static_cast<uint32_t>(std::min<Wide>(readable, k));
}

// The ClipTable index of an accumulator value. The table holds 0..2047;
// more channels than the module's eight at full volume could leave that
// range, so the index is held inside it.
uint16_t clipIndex(int32_t value) {
  return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, ClipTableSize - 1));
}

}  // namespace

void setUpMixerMemory(uint8_t* block) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  uint8_t* usable = block + (MixerMemoryAlign - start % MixerMemoryAlign);
  mixerState.mixAccumulator = new (usable) uint16_t[MixAccumulatorWords];
  mixerState.VolumeTable = new (usable + MixAccumulatorWords * 2) int16_t[VolumeRows * 256];
}

void buildMixTables(const player::Player& p) {
  if (p.state.deviceKind == player::deviceGravisUltrasound) return;
  if (mixerState.VolumeTable) {
    for (uint32_t r = 0; r < VolumeRows; ++r) {
      for (int32_t j = 0; j < 256; ++j) {
        mixerState.VolumeTable[r * 256 + j] =
            static_cast<int16_t>((j - 128) * static_cast<int32_t>(r) / 64);
      }
    }
  }
  uint32_t a = p.state.amplification & 0x7F;
  if (a < 16) a = 16;
  const uint32_t w = 32768 / a;
  const uint32_t lo = (2048 - w) >> 1;
  const uint32_t hi = lo + w;
  for (uint32_t i = 0; i < ClipTableSize; ++i) {
    if (i < lo) {
      mixerState.ClipTable[i] = 0;
    } else if (i >= hi) {
      mixerState.ClipTable[i] = 255;
    } else {
      mixerState.ClipTable[i] = static_cast<uint8_t>((i - lo) * 256 / w);
    }
  }
}

void setUpMixLoop(bool stereo) {
  mixerState.mixRun = stereo ? runCopiesStereo : runCopiesMono;
  mixerState.mixPair = stereo ? runPairStereo : runPairMono;
  mixerState.mixStride = stereo ? 2 : 1;
}

namespace {

// One channel's way through n frames: its registers, the frames left and,
// within them, the frames left of its current run. A run is cut where the
// channel alone would cut it, whatever channel it is mixed with, so a
// channel's runs, loop wraps and overshoots are the same either way.
struct Lane {
  player::ChannelState& ch;
  uint32_t limit;
  FrameRegisters regs;
  uint32_t remaining;
  uint32_t runLeft = 0;

  Lane(player::Player& p, uint8_t c, uint32_t frame, uint32_t n)
      : ch(p.channels[c]),
        limit(ch.loopEnd != 0 ? ch.loopEnd : ch.sampleLength),
        // Stereo: the channel's side, every second word.
        regs{ch.sampleData,
             ch.samplePos,
             ch.sampleFrac,
             ch.stepInt,
             ch.stepFrac,
             mixerState.VolumeTable +
                 std::min<uint32_t>((uint32_t{ch.volume} * p.state.globalVolume) >> 6,
                                    MaxVolumeRow) *
                     256,
             mixerState.mixAccumulator,
             mixerState.mixStride == 2 ? 2 * frame + (ch.rightSide ? 1 : 0) : frame},
        remaining(n) {}

  // Starts the next run once the last one is mixed; false when the channel
  // has nothing left to read. The run's length is estimated from the whole
  // step, 128 bytes beyond the limit allowed, so that no frame needs a test.
  bool startRun() {
    if (runLeft != 0) return true;
    uint32_t k = remaining;
    if (regs.stepInt != 0) k = std::min(remaining, (limit - regs.pos + 128) / regs.stepInt);
    runLeft = readableRun(ch, regs.pos, regs.frac, k);
    return runLeft != 0;
  }

  // Counts k mixed frames; at the end of a run, a position at or past the
  // limit wraps into the loop or ends the channel (false).
  bool mixed(uint32_t k) {
    runLeft -= k;
    remaining -= k;
    if (runLeft != 0 || regs.pos < limit) return true;
    // A loop keeps its length and phase: the overshoot carries over. A loop
    // start at or above the limit is no loop at all.
    if (ch.loopEnd != 0 && ch.loopStart < limit) {
      regs.pos = ch.loopStart + (regs.pos - ch.loopStart) % (limit - ch.loopStart);
      return true;
    }
    return false;
  }

  // Mixes the lane alone to the end of its frames; false when it ends.
  bool finish() {
    for (;;) {
      if (!startRun()) return false;
      const uint32_t k = runLeft;
      mixerState.mixRun(regs, k);
      if (!mixed(k)) return false;
      if (remaining == 0) return true;
    }
  }

  // Leaves the position on the channel; an ended channel stops sounding.
  void keep(bool sounds) const {
    ch.samplePos = regs.pos;
    ch.sampleFrac = regs.frac;
    if (!sounds) ch.sounding = 0;
  }
};

// Mixes two channels of the same words through their frames, together
// while both sound.
void mixPair(Lane& a, Lane& b) {
  bool aSounds = true;
  bool bSounds = true;
  while (a.remaining != 0) {
    aSounds = a.startRun();
    bSounds = b.startRun();
    if (!aSounds || !bSounds) break;
    const uint32_t k = std::min(a.runLeft, b.runLeft);
    mixerState.mixPair(a.regs, b.regs, k);
    aSounds = a.mixed(k);
    bSounds = b.mixed(k);
    if (!aSounds || !bSounds) break;
  }
  if (aSounds && a.remaining != 0) aSounds = a.finish();
  if (bSounds && b.remaining != 0) bSounds = b.finish();
  a.keep(aSounds);
  b.keep(bSounds);
}

}  // namespace

void mixChannels(player::Player& p, uint32_t frame, uint32_t n) {
  const uint8_t count = player::activeChannels(p);
  for (uint8_t c = 0; c < count; ++c) {
    player::ChannelState& ch = p.channels[c];
    if (!(ch.enabled == 1 && ch.sounding == 1)) ch.sounding = 0;
  }
  for (uint32_t done = 0; done < n; done += MaxRunFrames) {
    const uint32_t frames = std::min(MaxRunFrames, n - done);
    // The sounding channels in pairs of the same side, each pair reading
    // and writing its words once; an odd one out is mixed alone. An ended
    // channel leaves the rest of its frames silent.
    for (uint8_t side = 0; side < mixerState.mixStride; ++side) {
      std::optional<uint8_t> waiting;
      for (uint8_t c = 0; c < count; ++c) {
        const player::ChannelState& ch = p.channels[c];
        if (ch.sounding != 1) continue;
        if (mixerState.mixStride == 2 && (ch.rightSide ? 1 : 0) != side) continue;
        if (!waiting) {
          waiting = c;
          continue;
        }
        Lane a(p, *waiting, frame + done, frames);
        Lane b(p, c, frame + done, frames);
        mixPair(a, b);
        waiting.reset();
      }
      if (waiting) {
        Lane alone(p, *waiting, frame + done, frames);
        alone.keep(alone.finish());
      }
    }
  }
}

void mixAndDiscard(player::Player& p, uint32_t frames) {
  if (!mixerState.mixAccumulator || !mixerState.VolumeTable) return;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, MixAccumulatorWords);
    std::fill_n(mixerState.mixAccumulator, n, MixSilence);
    mixChannels(p, 0, n);
    done += n;
  }
}

void renderSpan(player::Player& p, uint8_t* out, uint32_t count) {
  count = std::min(count, MixAccumulatorWords) & ~3u;
  if (!mixerState.mixAccumulator || !mixerState.VolumeTable) {
    std::fill_n(out, count, uint8_t{0x80});
    return;
  }
  std::fill_n(mixerState.mixAccumulator, count, MixSilence);
  player::PlayerState& s = p.state;
  const uint32_t frames = count / mixerState.mixStride;
  uint32_t frame = 0;
  uint32_t need = frames;
  uint32_t m = std::min(need, s.samplesToTick);
  if (m > 0) mixChannels(p, frame, m);
  frame += m;
  while (m != need) {
    need -= m;
    player::playerTick(p);
    // A tick length of 0 cannot come from the player's rates; it would stall
    // the span, so such a tick lasts one frame.
    m = std::min(std::max<uint32_t>(s.samplesToTick, 1), need);
    mixChannels(p, frame, m);
    frame += m;
  }
  s.samplesToTick = s.samplesToTick > m ? s.samplesToTick - m : 0;

  // The words become their ClipTable indices in place, in a pass the
  // compiler vectorises; then one lookup per output byte. (A local pointer:
  // the output bytes could alias the global one.)
  uint16_t* const acc = mixerState.mixAccumulator;
  if (mixerState.mixStride == 1) {
    for (uint32_t k = 0; k < count; ++k) acc[k] = clipIndex(static_cast<int16_t>(acc[k]));
  } else {
    // Each side hears its own channels at 5/4 and the other side's at 2/4.
    for (uint32_t i = 0; i < frames; ++i) {
      const int32_t a = static_cast<int16_t>(acc[2 * i]) - MixSilence;
      const int32_t b = static_cast<int16_t>(acc[2 * i + 1]) - MixSilence;
      acc[2 * i] = clipIndex(MixSilence + ((5 * a + 2 * b) >> 2));
      acc[2 * i + 1] = clipIndex(MixSilence + ((5 * b + 2 * a) >> 2));
    }
  }
  for (uint32_t k = 0; k < count; ++k) out[k] = mixerState.ClipTable[acc[k]];
}

}  // namespace sound
