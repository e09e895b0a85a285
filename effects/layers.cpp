#include "effects/layers.h"

#include <bit>
#include <cstring>

#include "data/pack_layout.h"
#include "effects/resources.h"
#include "platform/extender.h"

namespace effects {

namespace {
constexpr uint32_t VideoMemoryAddress = 0xA0000;

// A little-endian 16-bit value of the pack, read as one load where the
// host's own order is the same.
inline uint32_t readLittle16(const uint8_t* at) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    return at[0] | (static_cast<uint32_t>(at[1]) << 8);
  }
}
}  // namespace

LayerState layerState;

const std::array<uint8_t, 64> DecayCurve = {
    0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12,  //
    13, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26,  //
    27, 27, 28, 29, 30, 31, 32, 33, 33, 34, 35, 36, 37, 38, 38, 39,  //
    40, 41, 42, 43, 43, 44, 45, 46, 47, 48, 48, 49, 50, 51, 52, 52};

void clearImageBuffers() {
  std::memset(layerState.feedbackLayer, 0, sizeof layerState.feedbackLayer);
  std::memset(layerState.mixLayer, 0, sizeof layerState.mixLayer);
  std::memset(layerState.drawLayer, 0, sizeof layerState.drawLayer);
  std::memset(layerState.frameImage, 0, sizeof layerState.frameImage);
  std::memset(layerState.overlayImage, 0, sizeof layerState.overlayImage);
}

// The displacement map is read whole from the start of the pack.
static_assert(data::resourceBytes(0) >= 2 * LayerCells);

void composeFeedback() {
  const uint8_t* map = resourceState.packResource[0];
  if (!map) return;  // no pack loaded: nothing to compose from
  // Step 1: the clamped 8-bit sums, all of them before any cell moves.
  for (int i = 0; i < LayerCells; ++i) {
    const uint8_t s = static_cast<uint8_t>(layerState.feedbackLayer[i] + layerState.drawLayer[i]);
    layerState.mixLayer[i] = s < 64 ? s : 63;
  }
  // Step 2: each cell takes the decayed sum its displacement names. This is
  // the only pass that gathers, so it does nothing else.
  const uint8_t* decay = DecayCurve.data();
  for (int i = 0; i < LayerCells; ++i) {
    layerState.feedbackLayer[i] = decay[layerState.mixLayer[readLittle16(map + 2 * i)]];
  }
  // The 2x2 blocks of frameImage: each row of cells doubled across, and the
  // row written twice, in passes the compiler vectorises.
  const uint8_t* cell = layerState.feedbackLayer;
  uint8_t* top = layerState.frameImage;
  for (int r = 0; r < LayerHeight; ++r, cell += LayerWidth, top += 2 * ImageWidth) {
    uint8_t* bottom = top + ImageWidth;
    for (int c = 0; c < LayerWidth; ++c) {
      top[2 * c] = top[2 * c + 1] = cell[c];
      bottom[2 * c] = bottom[2 * c + 1] = cell[c];
    }
  }
}

void halveDrawLayer() {
  for (uint8_t& cell : layerState.drawLayer) cell = static_cast<uint8_t>(cell >> 1);
}

void quarterDrawLayer() {
  for (uint8_t& cell : layerState.drawLayer) cell = static_cast<uint8_t>(cell >> 2);
}

void dimOverlayImage() {
  for (uint8_t& pixel : layerState.overlayImage) pixel = static_cast<uint8_t>(pixel >> 5);
}

void presentWithBase() {
  uint8_t* screen = platform::linearToNear(VideoMemoryAddress);
  for (int p = 0; p < ImagePixels; ++p) {
    screen[p] = static_cast<uint8_t>(layerState.frameImage[p] + EffectPaletteBase);
  }
}

void presentImage(const uint8_t* image) {
  std::memcpy(platform::linearToNear(VideoMemoryAddress), image, ImagePixels);
}

}  // namespace effects
