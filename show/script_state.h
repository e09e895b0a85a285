#pragma once
// The script variables of the cue handlers and the private state
// of the frame routines.

#include <array>
#include <cstdint>

namespace show {

extern int32_t partPhase;       // +1 on it changes only its low byte
extern uint8_t fadeFraction;
extern uint32_t pictureIndex;   // 0..2
extern uint32_t textIndex;      // TitleTexts 0..2 or SequenceTexts 0..4
extern uint8_t flashPhase;
extern uint8_t animationPace;
extern uint8_t sequencePace;
extern uint8_t textPace;
extern uint8_t cyclePace;
extern uint32_t cycleResource;  // 16..19
extern std::array<uint8_t, 192> fadeBuffer;
extern uint8_t strobeMask;      // frameStrobe's DAC pixel mask

// First-call flags: set at the end of the first call, never cleared.
struct FirstCallFlags {
  bool cuePicture0, cuePicture1, cuePicture2, cueRotoAnimText0, cueRotoGear, cueSequenceGear,
      cuePictureCycle;
  bool frameRotoAnimTextB, framePictureAnim, frameAnimationText, framePictureCycle;
};
extern FirstCallFlags firstCalls;

// Every script variable and first-call flag back to its program-start value.
void resetScriptState();

// Adds 1 to the low byte of partPhase, leaving the upper bytes.
void stepPartPhase();

}  // namespace show
