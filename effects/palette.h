#pragma once
// The show's palette in the DAC, the flash of the effect colours and the blend
// tables.

#include <array>
#include <cstdint>

namespace effects {

inline constexpr int Lerp4TableBytes = 64 * 64 * 4;

struct PaletteState {
  // Byte offset in ShowPalette of the block the flash blends toward: 0, 192, 384.
  uint32_t flashTargetBlock = 0;
  // The k of blendImages, 0..63.
  uint8_t blendAmount = 0;
  // Lerp4Table[a][b][k] at a * 256 + b * 4 + k = a + floor((k + 1) * (b - a) / 4);
  // built at start-up.
  alignas(64) uint8_t Lerp4Table[Lerp4TableBytes]{};
};
extern PaletteState paletteState;

// Lerp4Table[a][b][k] worked out rather than looked up, for a and b in
// 0..63: a + floor((k + 1) * (b - a) / 4), the table's bytes, in lane
// arithmetic that the upscaler's passes vectorise.
inline uint8_t lerp4Entry(int a, int b, int k) {
  return static_cast<uint8_t>(a + (((k + 1) * (b - a)) >> 2));
}

// The 8.8 stepping that both tables are built with: the n values
// from just after a to b, written to out[0..n-1] (n is 4 or 64).
void lerpSteps(int a, int b, int n, uint8_t* out);

// DAC entries 192..255 become BlendCube[base][target][k], base from block 3,
// target from the block at flashTargetBlock.
void blendEffectPalette(uint8_t k);
// BlendCube[a][b][k] worked out rather than looked up: a + floor((k + 1) *
// (b - a) / 64), with weight = k + 1. The images hold 0..63; the masks take
// a stray value to the entry that the table lookup has always used for it.
// Lane arithmetic that the compiler vectorises, with the table's bytes.
inline uint8_t blendEntry(uint8_t a, uint8_t b, int weight) {
  const int from = a & 63, to = b & 63;
  return static_cast<uint8_t>(from + ((weight * (to - from)) >> 6));
}

// overlayImage[p] = BlendCube[frameImage[p]][overlayImage[p]][blendAmount].
void blendImages();

}  // namespace effects
