/*
 * Per-tick cue handlers for a scripted show. Each cue stores the frame routine to draw in
 * cueState.currentFrameRoutine, then steps shared rotozoom, map, gear, text and animation state
 * with 8-bit wrapping arithmetic. Several cues run a one-time setup guarded by their own flag in
 * scriptState.firstCalls, so the first call resets counters and later calls only step them. Slower
 * events come from 8-bit pace accumulators: a fixed step is added each call, and a wrap past 255
 * advances an index or a phase. Most cues also call flashStep, which cycles the palette blend.
 */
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

// Shared with the frame code: every cue handler below writes currentFrameRoutine.
CueState cueState;

namespace {

using namespace effects;

// The cue handlers change only the low byte of rotoOffsetU.
void addToRotoOffsetU(uint8_t n) {
  // Only the low byte wraps; the upper 24 bits are kept. Example: 0x000012FF plus 1 gives
  // 0x00001200, not 0x00001300.
  rotozoomState.rotoOffsetU = (rotozoomState.rotoOffsetU & 0xFFFFFF00u) |
                              static_cast<uint8_t>(rotozoomState.rotoOffsetU + n);
}

// pace + step (8-bit); true when the addition wrapped past 255.
bool paceWraps(uint8_t& pace, uint8_t step) {
  // Wrap test for unsigned 8-bit addition: the result is smaller than the old value only if it
  // passed 255. Example: 200 + 90 = 290 stores 34, and 34 < 200 gives true. With a step of 90 this
  // fires about once every 256/90, or 2.8, calls.
  const uint8_t before = pace;
  pace = static_cast<uint8_t>(pace + step);
  return pace < before;
}

// The per-tick steps shared by the three pictures.
void pictureTick(bool& firstCall, uint32_t picture) {
  // firstCall refers to the calling picture's own flag, so each of the three pictures starts its
  // partPhase countdown at 63 once. pictureFadeStep then lowers it on each fadeFraction wrap.
  if (!firstCall) {
    scriptState.partPhase = 63;
    firstCall = true;
  }
  // Both map shifts wrap in 8 bits: a mapShiftV of 2 becomes 253.
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV - 5);
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 4);
  scriptState.pictureIndex = picture;
  pictureFadeStep();
  flashStep();
}

// Shared by cueSequenceGear and cueFinale, which therefore continue the same sequencePace and
// sequenceIndex. The index advances on each pace wrap and stays in 0..143: reaching 144 resets it
// to 0.
void sequenceStep() {
  if (paceWraps(scriptState.sequencePace, 90) && ++animationState.sequenceIndex >= 144)
    animationState.sequenceIndex = 0;
}

}  // namespace

// flashPhase wraps after 32 calls of step 8. On each wrap flashTargetBlock moves on by 192,
// cycling through 0, 192 and 384; the step to 576 resets it to 0. The blend amount is the wave
// table entry at the current phase, halved.
void flashStep() {
  const uint8_t before = scriptState.flashPhase;
  scriptState.flashPhase = static_cast<uint8_t>(scriptState.flashPhase + 8);
  if (scriptState.flashPhase < before) {
    paletteState.flashTargetBlock += 192;
    if (paletteState.flashTargetBlock >= 576) paletteState.flashTargetBlock = 0;
  }
  blendEffectPalette(static_cast<uint8_t>(WaveTable[scriptState.flashPhase] >> 1));
}

// A step of 140 wraps about every 1.8 calls: 0, 140, then 280 stores 24 and counts partPhase down
// by one.
void pictureFadeStep() {
  if (paceWraps(scriptState.fadeFraction, 140)) --scriptState.partPhase;
}

// The colours are read into fadeBuffer first, and that same buffer is then dimmed, so each call
// works from the colours as they stand at that moment.
void dacFadeStep() {
  readEffectColours(scriptState.fadeBuffer);
  dimEffectColours(scriptState.fadeBuffer);
}

// The three title cues differ only in turn direction and textIndex: cues 0 and 2 turn rotoAngle by
// -17, cue 1 by +17. All three lower the zoom phase by 5.
void cueTitle0() {
  cueState.currentFrameRoutine = frameTitle;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 17);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 5);
  scriptState.textIndex = 0;
  flashStep();
}

void cueTitle1() {
  cueState.currentFrameRoutine = frameTitle;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle + 17);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 5);
  scriptState.textIndex = 1;
  flashStep();
}

void cueTitle2() {
  cueState.currentFrameRoutine = frameTitle;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 17);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 5);
  scriptState.textIndex = 2;
  flashStep();
}

// Sets animationAdvance on every call, with no pace, so the animation advances on each tick of
// this cue.
void cueAnimation() {
  cueState.currentFrameRoutine = frameAnimation;
  animationState.animationAdvance = AnimationAdvanceOn;
  flashStep();
}

// The three picture cues share framePictureFade and differ only in pictureIndex and first-call
// flag.
void cuePicture0() {
  cueState.currentFrameRoutine = framePictureFade;
  pictureTick(scriptState.firstCalls.cuePicture0, 0);
}

void cuePicture1() {
  cueState.currentFrameRoutine = framePictureFade;
  pictureTick(scriptState.firstCalls.cuePicture1, 1);
}

void cuePicture2() {
  cueState.currentFrameRoutine = framePictureFade;
  pictureTick(scriptState.firstCalls.cuePicture2, 2);
}

// The first call rewinds animationFrame and partPhase to 0. rotoAngle is then pinned to 0 on every
// call, so cueRotoAnimText1 starts turning from that angle.
void cueRotoAnimText0() {
  cueState.currentFrameRoutine = frameRotoAnimTextA;
  if (!scriptState.firstCalls.cueRotoAnimText0) {
    animationState.animationFrame = 0;
    scriptState.partPhase = 0;
    scriptState.firstCalls.cueRotoAnimText0 = true;
  }
  animationState.animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  textState.textSource = data::RotoAnimText0Text;
  rotozoomState.rotoAngle = 0;
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 1);
}

void cueRotoAnimText1() {
  cueState.currentFrameRoutine = frameRotoAnimTextA;
  animationState.animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 1);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 1);
  textState.textSource = data::RotoAnimText1Text;
}

// Cues 2 and 3 switch to the B routine and turn by -66 per call. They also nudge the low byte of
// rotoOffsetU and step the wave index back by 3.
void cueRotoAnimText2() {
  cueState.currentFrameRoutine = frameRotoAnimTextB;
  animationState.animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  textState.textSource = data::RotoAnimText2Text;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 1);
  addToRotoOffsetU(1);
  rotozoomState.rotoWaveIndex = static_cast<uint8_t>(rotozoomState.rotoWaveIndex - 3);
}

// Also runs dacFadeStep on every call, so the effect colours are dimmed again on each tick of this
// cue.
void cueRotoAnimText3() {
  cueState.currentFrameRoutine = frameRotoAnimTextB;
  animationState.animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 4);
  textState.textSource = data::RotoAnimText3Text;
  addToRotoOffsetU(1);
  rotozoomState.rotoWaveIndex = static_cast<uint8_t>(rotozoomState.rotoWaveIndex - 3);
  dacFadeStep();
}

// Selects frameNone, uploads the palette, then writes zero into every pixel of frameImage and
// presents that image.
void cueBlackout() {
  cueState.currentFrameRoutine = frameNone;
  uploadPalette();
  for (uint8_t& pixel : layerState.frameImage) pixel = 0;
  presentImage(layerState.frameImage);
}

void cueRotoWords() {
  cueState.currentFrameRoutine = frameRotoWords;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotozoomState.rotoWaveIndex = static_cast<uint8_t>(rotozoomState.rotoWaveIndex - 2);
  flashStep();
}

// On the first call the projection starts at x = -250, and it moves by +2 per call, reaching 0
// after 125 calls. animationAdvance is cleared each call and set only when animationPace wraps;
// with a step of 30 that happens about once in 8.5 calls.
void cueRotoGear() {
  cueState.currentFrameRoutine = frameRotoGear;
  if (!scriptState.firstCalls.cueRotoGear) {
    gearState.projectOffsetX = -250;
    gearState.projectOffsetY = 0;
    animationState.animationFrame = 0;
    scriptState.firstCalls.cueRotoGear = true;
  }
  animationState.animationAdvance = 0;
  if (paceWraps(scriptState.animationPace, 30))
    animationState.animationAdvance = AnimationAdvanceOn;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotozoomState.rotoWaveIndex = static_cast<uint8_t>(rotozoomState.rotoWaveIndex - 2);
  gearState.projectOffsetX += 2;
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 4);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 3);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 4);
  flashStep();
}

// Uses the same roto and gear steps as cueRotoGear, but advances the animation on every call and
// leaves projectOffsetX where it is.
void cuePictureAnim() {
  cueState.currentFrameRoutine = framePictureAnim;
  flashStep();
  animationState.animationAdvance = AnimationAdvanceOn;
  stepPartPhase();
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 10);
  addToRotoOffsetU(4);
  rotozoomState.rotoWaveIndex = static_cast<uint8_t>(rotozoomState.rotoWaveIndex - 2);
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 4);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 3);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 4);
}

void cueMapPair0() {
  cueState.currentFrameRoutine = frameMapPair;
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 1);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV + 2);
  flashStep();
}

void cueMapPair1() {
  cueState.currentFrameRoutine = frameMapPair;
  flashStep();
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU - 4);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV - 2);
}

void cueMapShear() {
  cueState.currentFrameRoutine = frameMapShear;
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 1);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV + 1);
  flashStep();
}

void cueStrobe() {
  cueState.currentFrameRoutine = frameStrobe;
}

// The first call rewinds textIndex and sequenceIndex. Both projection offsets are reset to 0 on
// every call. textIndex cycles through 0..4, advancing on each textPace wrap (step 90).
void cueSequenceGear() {
  cueState.currentFrameRoutine = frameSequenceGear;
  if (!scriptState.firstCalls.cueSequenceGear) {
    scriptState.textIndex = 0;
    animationState.sequenceIndex = 0;
    scriptState.firstCalls.cueSequenceGear = true;
  }
  gearState.projectOffsetX = 0;
  gearState.projectOffsetY = 0;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 17);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 5);
  sequenceStep();
  flashStep();
  if (paceWraps(scriptState.textPace, 90) && ++scriptState.textIndex >= 5)
    scriptState.textIndex = 0;
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 8);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 9);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 4);
}

void cueAnimationText() {
  cueState.currentFrameRoutine = frameAnimationText;
  flashStep();
  animationState.animationAdvance = AnimationAdvanceOn;
}

void cueRotoMapText0() {
  cueState.currentFrameRoutine = frameRotoMapText;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 33);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 2);
  flashStep();
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 1);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV + 1);
  textState.textSource = data::RotoMapText0Text;
}

void cueRotoMapText1() {
  cueState.currentFrameRoutine = frameRotoMapText;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 6);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 1);
  flashStep();
  textState.textSource = data::RotoMapText1Text;
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU - 2);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV - 2);
}

void cueRotoText0() {
  cueState.currentFrameRoutine = frameRotoText;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 66);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 1);
  flashStep();
  textState.textSource = data::RotoText0Text;
}

void cueRotoText1() {
  cueState.currentFrameRoutine = frameRotoText;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 6);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 1);
  flashStep();
  textState.textSource = data::RotoText1Text;
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU - 2);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV - 2);
}

// Shifts U by 4 and V by 3 per call, so the two map offsets drift at different rates.
void cueMapWarp() {
  cueState.currentFrameRoutine = frameMapWarp;
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 4);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV + 3);
  flashStep();
}

// cycleResource runs through 16..19: the first call sets 16, and each cyclePace wrap moves it on,
// going back to 16 after 19.
void cuePictureCycle() {
  cueState.currentFrameRoutine = framePictureCycle;
  if (!scriptState.firstCalls.cuePictureCycle) {
    scriptState.cycleResource = 16;
    scriptState.firstCalls.cuePictureCycle = true;
  }
  animationState.animationAdvance = AnimationAdvanceOn;
  if (paceWraps(scriptState.cyclePace, 90) && ++scriptState.cycleResource > 19)
    scriptState.cycleResource = 16;
  flashStep();
}

// The four B text cues alternate the turn direction (-35, +35, -35, +35) and each lowers the zoom
// phase by 10.
void cueRotoTextB0() {
  cueState.currentFrameRoutine = frameRotoTextB;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 35);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 10);
  flashStep();
  textState.textSource = data::RotoTextB0Text;
}

void cueRotoTextB1() {
  cueState.currentFrameRoutine = frameRotoTextB;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle + 35);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 10);
  flashStep();
  textState.textSource = data::RotoTextB1Text;
}

void cueRotoTextB2() {
  cueState.currentFrameRoutine = frameRotoTextB;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle - 35);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 10);
  flashStep();
  textState.textSource = data::RotoTextB2Text;
}

void cueRotoTextB3() {
  cueState.currentFrameRoutine = frameRotoTextB;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle + 35);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase - 10);
  flashStep();
  textState.textSource = data::RotoTextB3Text;
}

// Continues the shared sequence counter through sequenceStep, with slower gear rotation steps than
// cueSequenceGear.
void cueFinale() {
  cueState.currentFrameRoutine = frameFinale;
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle + 4);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 30);
  flashStep();
  sequenceStep();
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 4);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 2);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 1);
}

// Like cueStrobe, only selects its frame routine and steps no state.
void cueGearNoise() {
  cueState.currentFrameRoutine = frameGearNoise;
}

}  // namespace show
