#pragma once
// The frame routines of the parts. Each draws one complete frame and puts it
// on the screen; the cue handlers choose which one the main loop calls.

#include "show/types.h"

namespace show {

void frameTitle();
void frameAnimation();
void framePictureFade();
void frameRotoAnimTextA();
void frameRotoAnimTextB();
void frameNone();
void frameRotoWords();
void frameRotoGear();
void framePictureAnim();
void frameMapPair();
void frameMapShear();
void frameStrobe();
void frameSequenceGear();
void frameAnimationText();
void frameRotoMapText();
void frameRotoText();
void frameMapWarp();
void framePictureCycle();
void frameRotoTextB();
void frameFinale();
void frameGearNoise();

}  // namespace show
