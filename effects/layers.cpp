#include "effects/layers.h"

#include <cstring>

#include "data/pack_layout.h"
#include "effects/resources.h"
#include "platform/extender.h"

namespace effects {

namespace {
constexpr uint32_t VideoMemoryAddress = 0xA0000;
}

alignas(64) uint8_t feedbackLayer[LayerCells];
alignas(64) uint8_t mixLayer[65536];
alignas(64) uint8_t drawLayer[LayerCells];
alignas(64) uint8_t frameImage[ImagePixels];
alignas(64) uint8_t overlayImage[ImagePixels];

const std::array<uint8_t, 64> DecayCurve = {
    0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12,  //
    13, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26,  //
    27, 27, 28, 29, 30, 31, 32, 33, 33, 34, 35, 36, 37, 38, 38, 39,  //
    40, 41, 42, 43, 43, 44, 45, 46, 47, 48, 48, 49, 50, 51, 52, 52};

void clearImageBuffers() {
  std::memset(feedbackLayer, 0, sizeof feedbackLayer);
  std::memset(mixLayer, 0, sizeof mixLayer);
  std::memset(drawLayer, 0, sizeof drawLayer);
  std::memset(frameImage, 0, sizeof frameImage);
  std::memset(overlayImage, 0, sizeof overlayImage);
}

// The displacement map is read whole from the start of the pack.
static_assert(data::resourceBytes(0) >= 2 * LayerCells);

void composeFeedback() {
  const uint8_t* map = packResource[0];
  if (!map) return;  // no pack loaded: nothing to compose from
  // Step 1: the clamped 8-bit sums, all of them before any cell moves.
  for (int i = 0; i < LayerCells; ++i) {
    const uint8_t s = static_cast<uint8_t>(feedbackLayer[i] + drawLayer[i]);
    mixLayer[i] = s < 64 ? s : 63;
  }
  // Step 2: each cell takes the decayed sum its displacement names; the 2x2
  // block goes to frameImage as two 16-bit stores.
  const uint8_t* decay = DecayCurve.data();
  uint8_t* top = frameImage;
  int i = 0;
  for (int r = 0; r < LayerHeight; ++r) {
    uint8_t* bottom = top + ImageWidth;
    for (int c = 0; c < LayerWidth; ++c, ++i) {
      const uint32_t source = map[2 * i] | (static_cast<uint32_t>(map[2 * i + 1]) << 8);
      const uint8_t v = decay[mixLayer[source]];
      const uint16_t pair = static_cast<uint16_t>(v | (v << 8));
      std::memcpy(top + 2 * c, &pair, 2);
      std::memcpy(bottom + 2 * c, &pair, 2);
      feedbackLayer[i] = v;
    }
    top = bottom + ImageWidth;
  }
}

void halveDrawLayer() {
  for (uint8_t& cell : drawLayer) cell = static_cast<uint8_t>(cell >> 1);
}

void quarterDrawLayer() {
  for (uint8_t& cell : drawLayer) cell = static_cast<uint8_t>(cell >> 2);
}

void dimOverlayImage() {
  for (uint8_t& pixel : overlayImage) pixel = static_cast<uint8_t>(pixel >> 5);
}

void presentWithBase() {
  uint8_t* screen = platform::linearToNear(VideoMemoryAddress);
  for (int p = 0; p < ImagePixels; ++p) {
    screen[p] = static_cast<uint8_t>(frameImage[p] + EffectPaletteBase);
  }
}

void presentImage(const uint8_t* image) {
  std::memcpy(platform::linearToNear(VideoMemoryAddress), image, ImagePixels);
}

}  // namespace effects
