/*
 * Holds the pack's resource addresses and work tables, bounds reads that follow offsets held in
 * the pack, and points OverlayRows at each row of overlayImage.
 */
#include "effects/resources.h"

#include <cstdint>

#include "effects/layers.h"

namespace effects {

ResourceState resourceState;

uint32_t packBytesFrom(const uint8_t* at) {
  const auto start = reinterpret_cast<uintptr_t>(resourceState.packResource[0]);
  const auto end = reinterpret_cast<uintptr_t>(resourceState.packEnd);
  const auto here = reinterpret_cast<uintptr_t>(at);
  // An address at packEnd - 10 gives 10; packEnd itself or any address outside gives 0.
  if (!resourceState.packResource[0] || here < start || here >= end) return 0;
  return static_cast<uint32_t>(end - here);
}

void fillOverlayRows() {
  uint8_t* row = layerState.overlayImage;
  for (uint8_t*& entry : resourceState.OverlayRows) {
    entry = row;
    row += ImageWidth;
  }
}

}  // namespace effects
