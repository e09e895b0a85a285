#pragma once
// The script variables of the cue handlers and the private state of the
// frame routines, with their values at program start.

#include <array>
#include <cstdint>

namespace show {

// First-call flags: set at the end of the first call, never cleared.
struct FirstCallFlags {
  bool cuePicture0, cuePicture1, cuePicture2, cueRotoAnimText0, cueRotoGear, cueSequenceGear,
      cuePictureCycle;
  bool frameRotoAnimTextB, framePictureAnim, frameAnimationText, framePictureCycle;
};

struct ScriptState {
  int32_t partPhase = 0;  // +1 on it changes only its low byte
  uint8_t fadeFraction = 0;
  uint32_t pictureIndex = 0;  // 0..2
  uint32_t textIndex = 0;     // TitleTexts 0..2 or SequenceTexts 0..4
  uint8_t flashPhase = 0;
  uint8_t animationPace = 0;
  uint8_t sequencePace = 0;
  uint8_t textPace = 0;
  uint8_t cyclePace = 0;
  uint32_t cycleResource = 0;  // 16..19
  std::array<uint8_t, 192> fadeBuffer{};
  uint8_t strobeMask = 0;  // frameStrobe's DAC pixel mask
  FirstCallFlags firstCalls{};
};
extern ScriptState scriptState;

// Adds 1 to the low byte of partPhase, leaving the upper bytes.
void stepPartPhase();

}  // namespace show
