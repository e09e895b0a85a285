#include "effects/resources.h"

#include "effects/layers.h"

namespace effects {

uint8_t* packResource[ResourceCount] = {};
uint8_t* BlendCube = nullptr;
uint8_t* noiseFrames = nullptr;
uint8_t* textTexture = nullptr;
uint8_t* OverlayRows[200] = {};

void fillOverlayRows() {
  uint8_t* row = overlayImage;
  for (uint8_t*& entry : OverlayRows) {
    entry = row;
    row += ImageWidth;
  }
}

}  // namespace effects
