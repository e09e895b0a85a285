#include "effects/resources.h"

#include <cstdint>

#include "effects/layers.h"

namespace effects {

uint8_t* packResource[ResourceCount] = {};
const uint8_t* packEnd = nullptr;
uint8_t* BlendCube = nullptr;
uint8_t* noiseFrames = nullptr;
uint8_t* textTexture = nullptr;
uint8_t* OverlayRows[200] = {};

uint32_t packBytesFrom(const uint8_t* at) {
  const auto start = reinterpret_cast<uintptr_t>(packResource[0]);
  const auto end = reinterpret_cast<uintptr_t>(packEnd);
  const auto here = reinterpret_cast<uintptr_t>(at);
  if (!packResource[0] || here < start || here >= end) return 0;
  return static_cast<uint32_t>(end - here);
}

void fillOverlayRows() {
  uint8_t* row = overlayImage;
  for (uint8_t*& entry : OverlayRows) {
    entry = row;
    row += ImageWidth;
  }
}

}  // namespace effects
