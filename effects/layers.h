#pragma once
// The shared layers and images, the feedback compositor, the dimming
// operations and the two ways of putting an image on the screen.

#include <array>
#include <cstdint>

namespace effects {

inline constexpr int LayerWidth = 160;
inline constexpr int LayerHeight = 100;
inline constexpr int LayerCells = LayerWidth * LayerHeight;  // 16,000
inline constexpr int ImageWidth = 320;
inline constexpr int ImageHeight = 200;
inline constexpr int ImagePixels = ImageWidth * ImageHeight;  // 64,000

inline constexpr uint8_t EffectPaletteBase = 0xC0;

// The five buffers, placed statically, all 0 at program start. mixLayer has
// room for any 16-bit displacement value, so a displacement map with values
// of 16,000 or more reads cells that stay 0 instead of memory outside the
// layer.
struct LayerState {
  alignas(64) uint8_t feedbackLayer[LayerCells]{};
  alignas(64) uint8_t mixLayer[65536]{};
  alignas(64) uint8_t drawLayer[LayerCells]{};
  alignas(64) uint8_t frameImage[ImagePixels]{};
  alignas(64) uint8_t overlayImage[ImagePixels]{};
};
extern LayerState layerState;

extern const std::array<uint8_t, 64> DecayCurve;

// The sum of the feedback and the drawing, moved through the displacement map
// (resource 0) and the decay curve, into feedbackLayer and, doubled, into
// frameImage.
void composeFeedback();
void halveDrawLayer();
void quarterDrawLayer();
void dimOverlayImage();
// The screen gets frameImage + 0xC0 (modulo 256).
void presentWithBase();
// The screen gets the image as it is.
void presentImage(const uint8_t* image);

}  // namespace effects
