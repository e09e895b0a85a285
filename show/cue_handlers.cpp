#include "show/cue_handlers.h"

#include "show/frame_routines.h"

namespace show {

FrameRoutine currentFrameRoutine = frameTitle;

// Each handler installs its part's frame routine; the per-tick steps of the
// parts come with the effects they move.
void cueTitle0() { currentFrameRoutine = frameTitle; }
void cueTitle1() { currentFrameRoutine = frameTitle; }
void cueTitle2() { currentFrameRoutine = frameTitle; }
void cueAnimation() { currentFrameRoutine = frameAnimation; }
void cuePicture0() { currentFrameRoutine = framePictureFade; }
void cuePicture1() { currentFrameRoutine = framePictureFade; }
void cuePicture2() { currentFrameRoutine = framePictureFade; }
void cueRotoAnimText0() { currentFrameRoutine = frameRotoAnimTextA; }
void cueRotoAnimText1() { currentFrameRoutine = frameRotoAnimTextA; }
void cueRotoAnimText2() { currentFrameRoutine = frameRotoAnimTextB; }
void cueRotoAnimText3() { currentFrameRoutine = frameRotoAnimTextB; }
void cueBlackout() { currentFrameRoutine = frameNone; }
void cueRotoWords() { currentFrameRoutine = frameRotoWords; }
void cueRotoGear() { currentFrameRoutine = frameRotoGear; }
void cuePictureAnim() { currentFrameRoutine = framePictureAnim; }
void cueMapPair0() { currentFrameRoutine = frameMapPair; }
void cueMapPair1() { currentFrameRoutine = frameMapPair; }
void cueMapShear() { currentFrameRoutine = frameMapShear; }
void cueStrobe() { currentFrameRoutine = frameStrobe; }
void cueSequenceGear() { currentFrameRoutine = frameSequenceGear; }
void cueAnimationText() { currentFrameRoutine = frameAnimationText; }
void cueRotoMapText0() { currentFrameRoutine = frameRotoMapText; }
void cueRotoMapText1() { currentFrameRoutine = frameRotoMapText; }
void cueRotoText0() { currentFrameRoutine = frameRotoText; }
void cueRotoText1() { currentFrameRoutine = frameRotoText; }
void cueMapWarp() { currentFrameRoutine = frameMapWarp; }
void cuePictureCycle() { currentFrameRoutine = framePictureCycle; }
void cueRotoTextB0() { currentFrameRoutine = frameRotoTextB; }
void cueRotoTextB1() { currentFrameRoutine = frameRotoTextB; }
void cueRotoTextB2() { currentFrameRoutine = frameRotoTextB; }
void cueRotoTextB3() { currentFrameRoutine = frameRotoTextB; }
void cueFinale() { currentFrameRoutine = frameFinale; }
void cueGearNoise() { currentFrameRoutine = frameGearNoise; }

}  // namespace show
