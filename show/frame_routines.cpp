/*
 * Builds each part's frame from the effects code. Many routines draw a rotozoomed texture, fold it
 * into the feedback layer, add an animation, picture, map layer, noise, gear or text, present the
 * result, then halve or quarter the draw layer for the next frame. Settings pass through shared
 * state structs (rotozoomState, animationState, paletteState, textState), and each routine sets
 * them just before the call that reads them, so the order of assignments and calls matters. Some
 * routines reset the animation frame once, guarded by scriptState.firstCalls flags that are never
 * cleared. frameRoutineName maps a routine pointer back to its name through the FrameRoutines
 * table.
 */
#include "show/frame_routines.h"

#include "data/texts.h"
#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/noise.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/tables.h"
#include "effects/text.h"
#include "platform/extender.h"
#include "show/script_state.h"
#include "show/vga_ports.h"

namespace show {

namespace {

using namespace effects;

// The rotozoom settings of a routine, and rotationZ from rotoAngle
// immediately before the texture is drawn.
void rotozoomPrep(uint8_t zoomShift, uint8_t valueShift) {
  rotozoomState.rotoZoomShift = zoomShift;
  rotozoomState.rotoValueShift = valueShift;
}

void drawRotozoomOf(const uint8_t* texture) {
  rotozoomState.rotationZ = rotozoomState.rotoAngle;
  drawRotozoom(texture);
}

// The low byte of the phase indexes WaveTable, so the blend repeats every 256 steps of partPhase;
// phase 300, for example, reads entry 44, and the table value is halved.
uint8_t waveBlend(int32_t phase) {
  return static_cast<uint8_t>(WaveTable[static_cast<uint8_t>(phase)] >> 1);
}

// The shared body of frameRotoAnimTextA and frameRotoAnimTextB after the
// rotozoom prep.
void rotoAnimText(const uint8_t* animation) {
  drawRotozoomOf(resourceState.packResource[13]);
  composeFeedback();
  animationState.animationResource = animation;
  stepAnimation();
  paletteState.blendAmount = waveBlend(scriptState.partPhase);
  blendImagesAndAddNoise();
  drawText(layerState.overlayImage);
  presentImage(layerState.overlayImage);
  halveDrawLayer();
}

}  // namespace

void frameTitle() {
  rotozoomPrep(6, 0);
  // The cast turns -64 into 0xFFFFFFC0 in the unsigned offset.
  rotozoomState.rotoOffsetU = static_cast<uint32_t>(-64);
  rotozoomState.rotoWaveIndex = 64;
  // The texture text is first drawn into textTexture, and that texture is what the rotozoom then
  // draws.
  textState.textSource = data::TextureText;
  drawTextToTexture();
  drawRotozoomOf(resourceState.textTexture);
  composeFeedback();
  // A textIndex of 3 or more falls back to title text 0.
  textState.textSource = data::TitleTexts[scriptState.textIndex < 3 ? scriptState.textIndex : 0];
  drawText(layerState.frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameAnimation() {
  animationState.animationResource = resourceState.packResource[10];
  stepAnimation();
  addNoiseAndBase(layerState.overlayImage);
  presentImage(layerState.overlayImage);
}

void framePictureFade() {
  addMapLayerShear();
  composeFeedback();
  // pictureIndex 0..2 selects resources 3..5; any other value gives resource 3.
  decodeImage(
      resourceState.packResource[3 + (scriptState.pictureIndex < 3 ? scriptState.pictureIndex : 0)],
      layerState.overlayImage);
  // A negative partPhase gives a blend of 0 instead of wrapping to a large byte.
  paletteState.blendAmount =
      static_cast<uint8_t>(scriptState.partPhase < 0 ? 0 : scriptState.partPhase);
  blendImagesAndAddNoise();
  presentImage(layerState.overlayImage);
  halveDrawLayer();
}

void frameRotoAnimTextA() {
  rotozoomPrep(5, 4);
  rotozoomState.rotoOffsetU = 40;
  rotozoomState.rotoWaveIndex = 231;
  rotoAnimText(resourceState.packResource[11]);
}

void frameRotoAnimTextB() {
  // The flag is never cleared, so the animation restarts from frame 0 only on the routine's first
  // call.
  if (!scriptState.firstCalls.frameRotoAnimTextB) {
    animationState.animationFrame = 0;
    scriptState.firstCalls.frameRotoAnimTextB = true;
  }
  // rotoOffsetU and rotoWaveIndex are not set here, so they keep the values the previously run
  // routine left in rotozoomState.
  rotozoomPrep(5, 5);
  rotoAnimText(resourceState.packResource[12]);
}

void frameNone() {}

void frameRotoWords() {
  rotozoomPrep(6, 4);
  drawRotozoomOf(resourceState.packResource[2]);
  composeFeedback();
  drawWordFlash(layerState.frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameRotoGear() {
  rotozoomPrep(6, 4);
  drawRotozoomOf(resourceState.packResource[2]);
  composeFeedback();
  animationState.animationResource = resourceState.packResource[14];
  stepAnimation();
  // The blend here is fixed at 32, not driven by partPhase through waveBlend.
  paletteState.blendAmount = 32;
  blendImagesAndAddNoise();
  drawGear();
  textState.textSource = data::RotoGearText;
  drawText(layerState.overlayImage);
  presentImage(layerState.overlayImage);
  halveDrawLayer();
}

void framePictureAnim() {
  if (!scriptState.firstCalls.framePictureAnim) {
    animationState.animationFrame = 0;
    // partPhase starts at 64, so the first blend is half of WaveTable entry 64.
    scriptState.partPhase = 64;
    scriptState.firstCalls.framePictureAnim = true;
  }
  decodeImage(resourceState.packResource[6], layerState.frameImage);
  animationState.animationResource = resourceState.packResource[11];
  stepAnimation();
  paletteState.blendAmount = waveBlend(scriptState.partPhase);
  blendImagesAndAddNoise();
  textState.textSource = data::PictureAnimText;
  drawText(layerState.overlayImage);
  presentImage(layerState.overlayImage);
}

void frameMapPair() {
  addMapLayerSoft();
  addMapLayerShade();
  composeFeedback();
  addNoiseAndBase(layerState.frameImage);
  presentImage(layerState.frameImage);
  halveDrawLayer();
}

void frameMapShear() {
  addMapLayerShear();
  composeFeedback();
  presentWithBase();
  halveDrawLayer();
}

void frameStrobe() {
  // From the start value 0, each call flips the mask between 255 and 0, and the five retrace waits
  // hold each state for five refreshes.
  scriptState.strobeMask ^= 255;
  platform::outb(DacPixelMask, scriptState.strobeMask);
  for (int i = 0; i < 5; ++i) waitRetraceStart();
}

void frameSequenceGear() {
  // The full pixel mask is written back, so a strobe that ended on mask 0 does not leave the
  // screen blank.
  platform::outb(DacPixelMask, 255);
  showSequenceFrame();
  addNoiseAndBase(layerState.overlayImage);
  drawGear();
  textState.textSource = data::SequenceTexts[scriptState.textIndex < 5 ? scriptState.textIndex : 0];
  drawText(layerState.overlayImage);
  presentImage(layerState.overlayImage);
}

void frameAnimationText() {
  if (!scriptState.firstCalls.frameAnimationText) {
    animationState.animationFrame = 0;
    scriptState.firstCalls.frameAnimationText = true;
  }
  animationState.animationResource = resourceState.packResource[7];
  stepAnimation();
  addNoiseAndBase(layerState.overlayImage);
  textState.textSource = data::AnimationTextText;
  drawText(layerState.overlayImage);
  presentImage(layerState.overlayImage);
}

void frameRotoMapText() {
  rotozoomPrep(5, 6);
  drawRotozoomOf(resourceState.packResource[13]);
  addMapLayerSoft();
  composeFeedback();
  drawText(layerState.frameImage);
  presentWithBase();
  // This routine quarters the draw layer where the other roto routines halve it.
  quarterDrawLayer();
}

void frameRotoText() {
  rotozoomPrep(4, 5);
  drawRotozoomOf(resourceState.packResource[13]);
  composeFeedback();
  drawText(layerState.frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameMapWarp() {
  // Here the feedback is composed before the warp layer is added, the reverse of the order in
  // frameMapShear.
  composeFeedback();
  addMapLayerWarp();
  addNoiseAndBase(layerState.frameImage);
  presentImage(layerState.frameImage);
  halveDrawLayer();
}

void framePictureCycle() {
  if (!scriptState.firstCalls.framePictureCycle) {
    animationState.animationFrame = 0;
    scriptState.firstCalls.framePictureCycle = true;
  }
  // A cycleResource outside 16..19 falls back to resource 16.
  const uint32_t resource = scriptState.cycleResource >= 16 && scriptState.cycleResource <= 19
                                ? scriptState.cycleResource
                                : 16;
  decodeImage(resourceState.packResource[resource], layerState.frameImage);
  animationState.animationResource = resourceState.packResource[11];
  stepAnimation();
  paletteState.blendAmount = 48;
  blendImagesAndAddNoise();
  drawWordFlash(layerState.overlayImage);
  presentImage(layerState.overlayImage);
}

void frameRotoTextB() {
  rotozoomPrep(5, 6);
  drawRotozoomOf(resourceState.packResource[15]);
  composeFeedback();
  drawText(layerState.frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameFinale() {
  rotozoomPrep(6, 6);
  drawRotozoomOf(resourceState.packResource[15]);
  composeFeedback();
  showSequenceFrame();
  paletteState.blendAmount = 32;
  blendImagesAndAddNoise();
  drawGear();
  drawWordFlash(layerState.overlayImage);
  presentImage(layerState.overlayImage);
  halveDrawLayer();
}

void frameGearNoise() {
  // The angles wrap as bytes; for example, rotationY 0 becomes 255.
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 4);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 2);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 1);
  addNoiseAndBase(layerState.overlayImage);
  drawGear();
  presentImage(layerState.overlayImage);
  dimOverlayImage();
}

const char* frameRoutineName(FrameRoutine routine) {
  // A linear search of FrameRoutines; a routine that is not in the table gets the fallback name.
  for (const NamedFrameRoutine& named : FrameRoutines) {
    if (named.routine == routine) return named.name;
  }
  return "another routine";
}

}  // namespace show
