#include "show/frame_routines.h"

namespace show {

// The parts' drawing comes with the effects; until then each routine returns
// at once and the screen keeps what it has.
void frameTitle() {}
void frameAnimation() {}
void framePictureFade() {}
void frameRotoAnimTextA() {}
void frameRotoAnimTextB() {}
void frameNone() {}
void frameRotoWords() {}
void frameRotoGear() {}
void framePictureAnim() {}
void frameMapPair() {}
void frameMapShear() {}
void frameStrobe() {}
void frameSequenceGear() {}
void frameAnimationText() {}
void frameRotoMapText() {}
void frameRotoText() {}
void frameMapWarp() {}
void framePictureCycle() {}
void frameRotoTextB() {}
void frameFinale() {}
void frameGearNoise() {}

}  // namespace show
