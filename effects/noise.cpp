/*
 * Makes five 320 x 200 frames of static from a timer-seeded generator, then adds a window of them,
 * chosen by noiseState.noiseOffset, plus the palette base to an image. generateNoiseFramesFrom
 * writes without a null check, so noiseFrames must be allocated before generateNoiseFrames runs.
 * The mixing routines return, or fall back, while the tables are unset.
 */
#include "effects/noise.h"

#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/tables.h"
#include "platform/extender.h"

namespace effects {

NoiseState noiseState;

namespace {
constexpr uint16_t PitChannel0 = 0x40;
constexpr uint16_t PitCommand = 0x43;
constexpr uint8_t LatchChannel0 = 0x00;
}  // namespace

// Latching channel 0 freezes its count, so the two reads (low byte, then high byte) give one
// 16-bit value, which is moved up 8 bits before the XOR.
NoiseRandom NoiseRandom::fromTimer() {
  platform::outb(PitCommand, LatchChannel0);
  const uint32_t low = platform::inb(PitChannel0);
  const uint32_t high = platform::inb(PitChannel0);
  return NoiseRandom(0x7475766Bu ^ (high << 8 | low) << 8);
}

// The running byte sum a carries across every pixel and frame, so each byte depends on all earlier
// ones.
void generateNoiseFramesFrom(NoiseRandom& random, uint8_t* frames) {
  uint8_t a = 0;
  uint8_t* out = frames;
  for (int f = 0; f < 5; ++f) {
    for (int y = 0; y < ImageHeight; ++y) {
      const int shade = NoiseRowShade[200 * f + y];
      for (int x = 0; x < ImageWidth; ++x) {
        const uint8_t r1 = random.next();
        uint8_t t = static_cast<uint8_t>(r1 + static_cast<uint8_t>(SineTable[r1]));
        t = static_cast<uint8_t>(t + RandomBytes[t]);
        a = static_cast<uint8_t>(a + t);
        const uint8_t r2 = random.next();
        uint8_t u = static_cast<uint8_t>(r2 + RandomBytes[r2]);
        u = static_cast<uint8_t>(u + a);
        u = static_cast<uint8_t>(u >> 2);
        // u lies in 0..63; with u = 50 and shade 18, d = 32 and the byte is 4. A shade above u
        // gives 0, so every noise byte lies in 0..7.
        int d = u - shade;
        if (d < 0) d = 0;
        *out++ = static_cast<uint8_t>(d >> 3);
      }
    }
  }
}

void generateNoiseFrames() {
  NoiseRandom random = NoiseRandom::fromTimer();
  generateNoiseFramesFrom(random, resourceState.noiseFrames);
}

void addNoiseAndBase(uint8_t* image) {
  const uint8_t* noise = resourceState.noiseFrames;
  if (!noise) return;
  noise += noiseState.noiseOffset;  // read once: one image never mixes two windows
  // With the offsets up to 254,200 that NoiseState lists, the last byte read is 318,199, inside
  // the 320,000 bytes.
  for (int p = 0; p < ImagePixels; ++p) image[p] = withNoiseAndBase(image[p], noise[p]);
}

void blendImagesAndAddNoise() {
  if (!resourceState.BlendCube || !resourceState.noiseFrames) {
    // Without either table each step does what it does alone.
    blendImages();
    addNoiseAndBase(layerState.overlayImage);
    return;
  }
  // Weight runs 1..64: blendAmount 63 yields the overlay pixel itself, 0 stays within one step of
  // frameImage.
  const int weight = (paletteState.blendAmount & 63) + 1;
  const uint8_t* noise =
      resourceState.noiseFrames + noiseState.noiseOffset;  // read once, as addNoiseAndBase does
  for (int p = 0; p < ImagePixels; ++p) {
    layerState.overlayImage[p] = withNoiseAndBase(
        blendEntry(layerState.frameImage[p], layerState.overlayImage[p], weight), noise[p]);
  }
}

}  // namespace effects
