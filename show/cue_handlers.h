#pragma once
// The cue handlers: one per run of the timeline, run from the tick interrupt.

#include <array>

#include "data/cue_timeline.h"
#include "show/frame_routines.h"
#include "show/types.h"

namespace show {

struct CueState {
  // The routine the main loop calls; written only by cue handlers.
  FrameRoutine currentFrameRoutine = frameTitle;
};
extern CueState cueState;

void cueTitle0();
void cueTitle1();
void cueTitle2();
void cueAnimation();
void cuePicture0();
void cuePicture1();
void cuePicture2();
void cueRotoAnimText0();
void cueRotoAnimText1();
void cueRotoAnimText2();
void cueRotoAnimText3();
void cueBlackout();
void cueRotoWords();
void cueRotoGear();
void cuePictureAnim();
void cueMapPair0();
void cueMapPair1();
void cueMapShear();
void cueStrobe();
void cueSequenceGear();
void cueAnimationText();
void cueRotoMapText0();
void cueRotoMapText1();
void cueRotoText0();
void cueRotoText1();
void cueMapWarp();
void cuePictureCycle();
void cueRotoTextB0();
void cueRotoTextB1();
void cueRotoTextB2();
void cueRotoTextB3();
void cueFinale();
void cueGearNoise();

// Pulses the 64 effect colours toward the next palette block.
void flashStep();
// The picture fade of cuePicture0..2: fadeFraction + 140, partPhase - 1 on a wrap.
void pictureFadeStep();
// The DAC fade of cueRotoAnimText3: entries 192..255 one step toward black.
void dacFadeStep();

// The handler of each cue, in the order of data::Cue.
inline constexpr std::array<CueHandler, data::CueCount> CueHandlers = {
    cueTitle0,        cueTitle1,       cueTitle2,        cueAnimation,     cuePicture0,
    cuePicture1,      cuePicture2,     cueRotoAnimText0, cueRotoAnimText1, cueRotoAnimText2,
    cueRotoAnimText3, cueBlackout,     cueRotoWords,     cueRotoGear,      cuePictureAnim,
    cueMapPair0,      cueMapPair1,     cueMapShear,      cueStrobe,        cueSequenceGear,
    cueAnimationText, cueRotoMapText0, cueRotoMapText1,  cueRotoText0,     cueRotoText1,
    cueMapWarp,       cuePictureCycle, cueRotoTextB0,    cueRotoTextB1,    cueRotoTextB2,
    cueRotoTextB3,    cueFinale,       cueGearNoise};

}  // namespace show
