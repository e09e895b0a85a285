#pragma once
// The software mixer of the Sound Blaster path: the sounding channels into
// unsigned 8-bit output bytes for the DMA ring, with the music's ticks
// counted in output frames.

#include <array>
#include <cstdint>

#include "player/state.h"
#include "sound/mix_run.h"

namespace sound {

inline constexpr uint32_t MixAccumulatorWords = 4096;
inline constexpr uint32_t VolumeRows = 65;
inline constexpr uint32_t ClipTableSize = 2048;
inline constexpr uint16_t MixSilence = 1024;  // the accumulator's zero
// A run of one channel covers at most this many frames, the copies of the
// frame step.
inline constexpr uint32_t MaxRunFrames = 1024;
// Bytes of extended memory that hold the accumulator and the volume table.
inline constexpr uint32_t MixerMemoryBytes = 0xF000;

struct MixerState {
  // In the mixer memory (set by setUpMixerMemory): one word per output byte
  // of the span being rendered, and VolumeTable[r * 256 + j] = (j - 128) * r / 64.
  uint16_t* mixAccumulator = nullptr;
  int16_t* VolumeTable = nullptr;
  // Accumulator value 0..2047 to output byte, its slope set by amplification.
  std::array<uint8_t, ClipTableSize> ClipTable{};
  // The frame step for mono or stereo words, as setUpMixLoop laid it out.
  void (*mixRun)(FrameRegisters&, uint32_t) = runCopiesMono;
  void (*mixPair)(FrameRegisters&, FrameRegisters&, uint32_t) = runPairMono;
  uint32_t mixStride = 1;
};
extern MixerState mixerState;

// Places the accumulator and the volume table in a MixerMemoryBytes block;
// their start is the next multiple of 512 above the block's.
void setUpMixerMemory(uint8_t* block);
// Fills VolumeTable (once placed) and ClipTable; nothing on the GUS.
void buildMixTables(const player::Player& p);
// Lays out the frame step for mono or stereo words; fixed until the next call.
void setUpMixLoop(bool stereo);

// Renders count bytes (a multiple of 4, at most 4096) into out, running
// playerTick at every tick boundary inside the span.
void renderSpan(player::Player& p, uint8_t* out, uint32_t count);

// Mixes `frames` frames of the sounding channels and keeps none of them, as
// renderSpan does between two ticks: the channels move on as if heard.
void mixAndDiscard(player::Player& p, uint32_t frames);

// An internal step, exposed for the tests: mixes n frames of every channel
// from accumulator frame `frame` on.
void mixChannels(player::Player& p, uint32_t frame, uint32_t n);

}  // namespace sound
