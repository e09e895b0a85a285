#pragma once
// Five frames of static made at load, and the moving window of them that
// veils the images.

#include <cstdint>

#include "effects/layers.h"

namespace effects {

struct NoiseState {
  // Byte offset of the noise window inside the noise frames: 0, 3100, ...,
  // 254,200 and over again.
  uint32_t noiseOffset = 0;
};
extern NoiseState noiseState;
inline constexpr uint32_t NoiseOffsetStep = 3100;
inline constexpr uint32_t NoiseOffsetLimit = 256000;

// The source of the random bytes r1 and r2 of generateNoiseFrames: a 32-bit
// xorshift generator seeded from the PIT channel 0 counter (read through port
// 0x43 and 0x40, before the show reprograms the timer). On the headless
// machine the counter at load is always the same, so the noise is the same
// bit for bit; on a real clock it differs from run to run.
class NoiseRandom {
 public:
  explicit NoiseRandom(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  static NoiseRandom fromTimer();
  uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// Fills `frames` (320,000 bytes) step by step from `random`.
void generateNoiseFramesFrom(NoiseRandom& random, uint8_t* frames);

// One pixel of addNoiseAndBase: min(63, value + noise) + 0xC0, the sum
// taken as a byte.
inline uint8_t withNoiseAndBase(uint8_t value, uint8_t noise) {
  const uint8_t s = static_cast<uint8_t>(value + noise);
  return static_cast<uint8_t>((s < 63 ? s : 63) + EffectPaletteBase);
}

// Adds the current window and the palette base to a 320 x 200 image of
// intensities, in place: min(63, image + noise) + 0xC0 (8-bit sum).
void addNoiseAndBase(uint8_t* image);

// blendImages and then addNoiseAndBase on overlayImage, which the frame
// routines always run one after the other, in one pass over the images.
void blendImagesAndAddNoise();

}  // namespace effects
