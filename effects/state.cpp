#include "effects/state.h"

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
  restart(resourceState);
  restart(layerState);
  restart(rotozoomState);
  restart(textState);
  restart(paletteState);
  restart(animationState);
  restart(noiseState);
  restart(gearState);
}

}  // namespace effects
