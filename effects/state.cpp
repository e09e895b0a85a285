/*
 * Ties every effects file's state struct into one tuple of references, so that reset, save and
 * restore all walk the same list, and a struct added to states() is covered by all three.
 */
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

namespace {

// The one list of the effects' state: one struct per file.
auto states() {
  return std::tie(resourceState, layerState, rotozoomState, textState, paletteState, animationState,
                  noiseState, gearState);
}

}  // namespace

struct EffectsSnapshot {
  // A tuple of the structs themselves rather than references, so a snapshot owns its copies.
  decltype(valuesOf(states())) values;
};

void resetEffectsState() {
  std::apply([](auto&... state) { (restart(state), ...); }, states());
}

std::shared_ptr<const EffectsSnapshot> saveEffectsState() {
  auto snapshot = std::make_shared<EffectsSnapshot>();
  snapshot->values = states();
  return snapshot;
}

void restoreEffectsState(const EffectsSnapshot& snapshot) {
  states() = snapshot.values;
}

}  // namespace effects
