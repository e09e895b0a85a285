/*
 * Builds BlendCube and Lerp4Table with one 8.8 stepper, streams ShowPalette to the VGA DAC, fades
 * the effect entries 192..255 toward another block and blends frameImage into overlayImage.
 * buildBlendCube needs BlendCube allocated; the fade and the blend skip their work while it is
 * null.
 */
#include "effects/palette.h"

#include "data/show_palette.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "platform/extender.h"

namespace effects {

namespace {
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr int EffectBlockByte = 192 * 3;  // ShowPalette entry 192
}  // namespace

PaletteState paletteState;

void lerpSteps(int a, int b, int n, uint8_t* out) {
  // Example a = 10, b = 0, n = 4: step is -640 (0xFD80), integer -3 and fraction 0x80, giving 7,
  // 5, 2, 0, which is a + floor((k + 1) * (b - a) / 4).
  const int shift = n == 64 ? 6 : 2;
  // step = (b - a) * 256 / n as a signed 16-bit 8.8 value; the division is
  // exact as an arithmetic shift.
  const uint16_t step = static_cast<uint16_t>(((b - a) * 256) >> shift);
  const uint8_t stepFraction = static_cast<uint8_t>(step);
  const int8_t stepInteger = static_cast<int8_t>(step >> 8);
  uint8_t value = static_cast<uint8_t>(a);
  uint8_t fraction = 0;
  // The carry out of the fraction add goes into value, so value tracks a + (k + 1) * step exactly
  // and the last entry lands on b.
  for (int k = 0; k < n; ++k) {
    const uint32_t sum = static_cast<uint32_t>(fraction) + stepFraction;
    fraction = static_cast<uint8_t>(sum);
    value = static_cast<uint8_t>(value + stepInteger + static_cast<int>(sum >> 8));
    out[k] = value;
  }
}

// Entry [a][b][k] sits at a * 4096 + b * 64 + k, the layout that blendEffectPalette indexes with
// shifts of 12 and 6.
void buildBlendCube() {
  uint8_t* out = resourceState.BlendCube;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b, out += 64) lerpSteps(a, b, 64, out);
  }
}

void buildLerp4Table() {
  uint8_t* out = paletteState.Lerp4Table;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b, out += 4) lerpSteps(a, b, 4, out);
  }
}

// The DAC moves to the next entry after every three data writes, so one index write covers all of
// ShowPalette.
void uploadPalette() {
  platform::outb(DacWriteIndex, 0);
  for (uint8_t component : data::ShowPalette) platform::outb(DacData, component);
}

void blendEffectPalette(uint8_t k) {
  if (!resourceState.BlendCube) return;  // tables not built: the colours stay as they are
  const uint8_t* base = data::ShowPalette.data() + EffectBlockByte;
  const uint8_t* target = data::ShowPalette.data() + paletteState.flashTargetBlock;
  // Masking k and each component to 63 keeps every index below 262,144.
  const uint8_t* cube = resourceState.BlendCube + (k & 63);
  for (int e = 0; e < 64; ++e) {
    // The index is set for each entry, so its three components go to entry 0xC0 + e.
    platform::outb(DacWriteIndex, static_cast<uint8_t>(0xC0 + e));
    for (int c = 0; c < 3; ++c) {
      const uint32_t index = (static_cast<uint32_t>(base[c] & 63) << 12) |
                             (static_cast<uint32_t>(target[c] & 63) << 6);
      platform::outb(DacData, cube[index]);
    }
    base += 3;
    target += 3;
  }
}

void blendImages() {
  if (!resourceState.BlendCube) return;
  const int weight = (paletteState.blendAmount & 63) + 1;
  for (int p = 0; p < ImagePixels; ++p) {
    layerState.overlayImage[p] =
        blendEntry(layerState.frameImage[p], layerState.overlayImage[p], weight);
  }
}

}  // namespace effects
