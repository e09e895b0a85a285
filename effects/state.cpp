#include "effects/state.h"

#include <cstring>

#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/noise.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/text.h"

namespace effects {

void resetEffectsState() {
  // The layer buffers and the loader's tables.
  clearImageBuffers();
  for (uint8_t*& resource : packResource) resource = nullptr;
  packEnd = nullptr;
  BlendCube = nullptr;
  noiseFrames = nullptr;
  textTexture = nullptr;
  for (uint8_t*& row : OverlayRows) row = nullptr;
  std::memset(Lerp4Table, 0, sizeof Lerp4Table);

  // Rotozoom and map layers.
  rotationZ = 0;
  rotoAngle = 0;
  rotoZoomPhase = 0;
  rotoZoomShift = 0;
  rotoValueShift = 0;
  rotoOffsetU = 0;
  rotoWaveIndex = 0;
  mapShiftU = 0;
  mapShiftV = 0;

  // Text.
  font = defaultFont();
  textSource = nullptr;
  wordIndex = 0;
  wordFlashPhase = 0;
  wordFlashToggle = 0;

  // Palette.
  flashTargetBlock = 0;
  blendAmount = 0;

  // Pictures and animation.
  animationResource = nullptr;
  animationFrame = 0;
  animationAdvance = 0;
  sequenceIndex = 0;
  std::memset(animationFrameBuffer, 0, sizeof animationFrameBuffer);
  std::memset(animationDeltaBuffer, 0, sizeof animationDeltaBuffer);

  // Noise.
  noiseOffset = 0;

  // Gear.
  gearSpin = 0;
  rotationX = 0;
  rotationY = 0;
  projectOffsetX = 0;
  projectOffsetY = 0;
  projectedPoints = {};
}

}  // namespace effects
