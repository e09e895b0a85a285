#include "show/script_state.h"

namespace show {

int32_t partPhase = 0;
uint8_t fadeFraction = 0;
uint32_t pictureIndex = 0;
uint32_t textIndex = 0;
uint8_t flashPhase = 0;
uint8_t animationPace = 0;
uint8_t sequencePace = 0;
uint8_t textPace = 0;
uint8_t cyclePace = 0;
uint32_t cycleResource = 0;
std::array<uint8_t, 192> fadeBuffer{};
uint8_t strobeMask = 0;
FirstCallFlags firstCalls{};

void resetScriptState() {
  partPhase = 0;
  fadeFraction = 0;
  pictureIndex = 0;
  textIndex = 0;
  flashPhase = 0;
  animationPace = 0;
  sequencePace = 0;
  textPace = 0;
  cyclePace = 0;
  cycleResource = 0;
  fadeBuffer = {};
  strobeMask = 0;
  firstCalls = {};
}

void stepPartPhase() {
  const uint32_t phase = static_cast<uint32_t>(partPhase);
  partPhase = static_cast<int32_t>((phase & 0xFFFFFF00u) | ((phase + 1) & 0xFFu));
}

}  // namespace show
