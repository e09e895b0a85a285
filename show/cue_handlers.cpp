#include "show/cue_handlers.h"

#include "data/texts.h"
#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/tables.h"
#include "effects/text.h"
#include "platform/extender.h"
#include "show/frame_routines.h"
#include "show/script_state.h"
#include "show/vga_ports.h"

namespace show {

FrameRoutine currentFrameRoutine = frameTitle;

namespace {

using namespace effects;

// The cue handlers change only the low byte of rotoOffsetU.
void addToRotoOffsetU(uint8_t n) {
  rotoOffsetU = (rotoOffsetU & 0xFFFFFF00u) | static_cast<uint8_t>(rotoOffsetU + n);
}

// pace + step (8-bit); true when the addition wrapped past 255.
bool paceWraps(uint8_t& pace, uint8_t step) {
  const uint8_t before = pace;
  pace = static_cast<uint8_t>(pace + step);
  return pace < before;
}

// The per-tick steps shared by the three pictures.
void pictureTick(bool& firstCall, uint32_t picture) {
  if (!firstCall) {
    partPhase = 63;
    firstCall = true;
  }
  mapShiftV = static_cast<uint8_t>(mapShiftV - 5);
  mapShiftU = static_cast<uint8_t>(mapShiftU + 4);
  pictureIndex = picture;
  pictureFadeStep();
  flashStep();
}

void sequenceStep() {
  if (paceWraps(sequencePace, 90) && ++sequenceIndex >= 144) sequenceIndex = 0;
}

}  // namespace

void flashStep() {
  const uint8_t before = flashPhase;
  flashPhase = static_cast<uint8_t>(flashPhase + 8);
  if (flashPhase < before) {
    flashTargetBlock += 192;
    if (flashTargetBlock >= 576) flashTargetBlock = 0;
  }
  blendEffectPalette(static_cast<uint8_t>(WaveTable[flashPhase] >> 1));
}

void pictureFadeStep() {
  if (paceWraps(fadeFraction, 140)) --partPhase;
}

void dacFadeStep() {
  readEffectColours(fadeBuffer);
  dimEffectColours(fadeBuffer);
}

void cueTitle0() {
  currentFrameRoutine = frameTitle;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 17);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 5);
  textIndex = 0;
  flashStep();
}

void cueTitle1() {
  currentFrameRoutine = frameTitle;
  rotoAngle = static_cast<uint8_t>(rotoAngle + 17);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 5);
  textIndex = 1;
  flashStep();
}

void cueTitle2() {
  currentFrameRoutine = frameTitle;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 17);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 5);
  textIndex = 2;
  flashStep();
}

void cueAnimation() {
  currentFrameRoutine = frameAnimation;
  animationAdvance = AnimationAdvanceOn;
  flashStep();
}

void cuePicture0() {
  currentFrameRoutine = framePictureFade;
  pictureTick(firstCalls.cuePicture0, 0);
}

void cuePicture1() {
  currentFrameRoutine = framePictureFade;
  pictureTick(firstCalls.cuePicture1, 1);
}

void cuePicture2() {
  currentFrameRoutine = framePictureFade;
  pictureTick(firstCalls.cuePicture2, 2);
}

void cueRotoAnimText0() {
  currentFrameRoutine = frameRotoAnimTextA;
  if (!firstCalls.cueRotoAnimText0) {
    animationFrame = 0;
    partPhase = 0;
    firstCalls.cueRotoAnimText0 = true;
  }
  animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  textSource = data::RotoAnimText0Text;
  rotoAngle = 0;
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 1);
}

void cueRotoAnimText1() {
  currentFrameRoutine = frameRotoAnimTextA;
  animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotoAngle = static_cast<uint8_t>(rotoAngle - 1);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 1);
  textSource = data::RotoAnimText1Text;
}

void cueRotoAnimText2() {
  currentFrameRoutine = frameRotoAnimTextB;
  animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  textSource = data::RotoAnimText2Text;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 1);
  addToRotoOffsetU(1);
  rotoWaveIndex = static_cast<uint8_t>(rotoWaveIndex - 3);
}

void cueRotoAnimText3() {
  currentFrameRoutine = frameRotoAnimTextB;
  animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 4);
  textSource = data::RotoAnimText3Text;
  addToRotoOffsetU(1);
  rotoWaveIndex = static_cast<uint8_t>(rotoWaveIndex - 3);
  dacFadeStep();
}

void cueBlackout() {
  currentFrameRoutine = frameNone;
  uploadPalette();
  for (uint8_t& pixel : frameImage) pixel = 0;
  presentImage(frameImage);
}

void cueRotoWords() {
  currentFrameRoutine = frameRotoWords;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotoWaveIndex = static_cast<uint8_t>(rotoWaveIndex - 2);
  flashStep();
}

void cueRotoGear() {
  currentFrameRoutine = frameRotoGear;
  if (!firstCalls.cueRotoGear) {
    projectOffsetX = -250;
    projectOffsetY = 0;
    animationFrame = 0;
    firstCalls.cueRotoGear = true;
  }
  animationAdvance = 0;
  if (paceWraps(animationPace, 30)) animationAdvance = AnimationAdvanceOn;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotoWaveIndex = static_cast<uint8_t>(rotoWaveIndex - 2);
  projectOffsetX += 2;
  gearSpin = static_cast<uint8_t>(gearSpin + 4);
  rotationX = static_cast<uint8_t>(rotationX + 3);
  rotationY = static_cast<uint8_t>(rotationY - 4);
  flashStep();
}

void cuePictureAnim() {
  currentFrameRoutine = framePictureAnim;
  flashStep();
  animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotoWaveIndex = static_cast<uint8_t>(rotoWaveIndex - 2);
  gearSpin = static_cast<uint8_t>(gearSpin + 4);
  rotationX = static_cast<uint8_t>(rotationX + 3);
  rotationY = static_cast<uint8_t>(rotationY - 4);
}

void cueMapPair0() {
  currentFrameRoutine = frameMapPair;
  mapShiftU = static_cast<uint8_t>(mapShiftU + 1);
  mapShiftV = static_cast<uint8_t>(mapShiftV + 2);
  flashStep();
}

void cueMapPair1() {
  currentFrameRoutine = frameMapPair;
  flashStep();
  mapShiftU = static_cast<uint8_t>(mapShiftU - 4);
  mapShiftV = static_cast<uint8_t>(mapShiftV - 2);
}

void cueMapShear() {
  currentFrameRoutine = frameMapShear;
  mapShiftU = static_cast<uint8_t>(mapShiftU + 1);
  mapShiftV = static_cast<uint8_t>(mapShiftV + 1);
  flashStep();
}

void cueStrobe() { currentFrameRoutine = frameStrobe; }

void cueSequenceGear() {
  currentFrameRoutine = frameSequenceGear;
  if (!firstCalls.cueSequenceGear) {
    textIndex = 0;
    sequenceIndex = 0;
    firstCalls.cueSequenceGear = true;
  }
  projectOffsetX = 0;
  projectOffsetY = 0;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 17);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 5);
  sequenceStep();
  flashStep();
  if (paceWraps(textPace, 90) && ++textIndex >= 5) textIndex = 0;
  gearSpin = static_cast<uint8_t>(gearSpin + 8);
  rotationX = static_cast<uint8_t>(rotationX + 9);
  rotationY = static_cast<uint8_t>(rotationY - 4);
}

void cueAnimationText() {
  currentFrameRoutine = frameAnimationText;
  flashStep();
  animationAdvance = AnimationAdvanceOn;
}

void cueRotoMapText0() {
  currentFrameRoutine = frameRotoMapText;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 33);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 2);
  flashStep();
  mapShiftU = static_cast<uint8_t>(mapShiftU + 1);
  mapShiftV = static_cast<uint8_t>(mapShiftV + 1);
  textSource = data::RotoMapText0Text;
}

void cueRotoMapText1() {
  currentFrameRoutine = frameRotoMapText;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 6);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 1);
  flashStep();
  textSource = data::RotoMapText1Text;
  mapShiftU = static_cast<uint8_t>(mapShiftU - 2);
  mapShiftV = static_cast<uint8_t>(mapShiftV - 2);
}

void cueRotoText0() {
  currentFrameRoutine = frameRotoText;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 66);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 1);
  flashStep();
  textSource = data::RotoText0Text;
}

void cueRotoText1() {
  currentFrameRoutine = frameRotoText;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 6);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 1);
  flashStep();
  textSource = data::RotoText1Text;
  mapShiftU = static_cast<uint8_t>(mapShiftU - 2);
  mapShiftV = static_cast<uint8_t>(mapShiftV - 2);
}

void cueMapWarp() {
  currentFrameRoutine = frameMapWarp;
  mapShiftU = static_cast<uint8_t>(mapShiftU + 4);
  mapShiftV = static_cast<uint8_t>(mapShiftV + 3);
  flashStep();
}

void cuePictureCycle() {
  currentFrameRoutine = framePictureCycle;
  if (!firstCalls.cuePictureCycle) {
    cycleResource = 16;
    firstCalls.cuePictureCycle = true;
  }
  animationAdvance = AnimationAdvanceOn;
  if (paceWraps(cyclePace, 90) && ++cycleResource > 19) cycleResource = 16;
  flashStep();
}

void cueRotoTextB0() {
  currentFrameRoutine = frameRotoTextB;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 35);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 10);
  flashStep();
  textSource = data::RotoTextB0Text;
}

void cueRotoTextB1() {
  currentFrameRoutine = frameRotoTextB;
  rotoAngle = static_cast<uint8_t>(rotoAngle + 35);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 10);
  flashStep();
  textSource = data::RotoTextB1Text;
}

void cueRotoTextB2() {
  currentFrameRoutine = frameRotoTextB;
  rotoAngle = static_cast<uint8_t>(rotoAngle - 35);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 10);
  flashStep();
  textSource = data::RotoTextB2Text;
}

void cueRotoTextB3() {
  currentFrameRoutine = frameRotoTextB;
  rotoAngle = static_cast<uint8_t>(rotoAngle + 35);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase - 10);
  flashStep();
  textSource = data::RotoTextB3Text;
}

void cueFinale() {
  currentFrameRoutine = frameFinale;
  rotoAngle = static_cast<uint8_t>(rotoAngle + 4);
  rotoZoomPhase = static_cast<uint8_t>(rotoZoomPhase + 30);
  flashStep();
  sequenceStep();
  gearSpin = static_cast<uint8_t>(gearSpin + 4);
  rotationX = static_cast<uint8_t>(rotationX + 2);
  rotationY = static_cast<uint8_t>(rotationY - 1);
}

void cueGearNoise() { currentFrameRoutine = frameGearNoise; }

}  // namespace show
