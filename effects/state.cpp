#include "effects/state.h"

#include "effects/noise.h"
#include "effects/rotozoom.h"

namespace effects {

uint32_t rotoOffsetU = 0;
uint32_t noiseOffset = 0;

void resetEffectsState() {
  rotoOffsetU = 0;
  noiseOffset = 0;
}

}  // namespace effects
