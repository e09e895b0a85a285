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
  rotoZoomShift = zoomShift;
  rotoValueShift = valueShift;
}

void drawRotozoomOf(const uint8_t* texture) {
  rotationZ = rotoAngle;
  drawRotozoom(texture);
}

uint8_t waveBlend(int32_t phase) {
  return static_cast<uint8_t>(WaveTable[static_cast<uint8_t>(phase)] >> 1);
}

// The shared body of frameRotoAnimTextA and frameRotoAnimTextB after the
// rotozoom prep.
void rotoAnimText(const uint8_t* animation) {
  drawRotozoomOf(packResource[13]);
  composeFeedback();
  animationResource = animation;
  stepAnimation();
  blendAmount = waveBlend(partPhase);
  blendImagesAndAddNoise();
  drawText(overlayImage);
  presentImage(overlayImage);
  halveDrawLayer();
}

}  // namespace

void frameTitle() {
  rotozoomPrep(6, 0);
  rotoOffsetU = static_cast<uint32_t>(-64);
  rotoWaveIndex = 64;
  textSource = data::TextureText;
  drawTextToTexture();
  drawRotozoomOf(textTexture);
  composeFeedback();
  textSource = data::TitleTexts[textIndex < 3 ? textIndex : 0];
  drawText(frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameAnimation() {
  animationResource = packResource[10];
  stepAnimation();
  addNoiseAndBase(overlayImage);
  presentImage(overlayImage);
}

void framePictureFade() {
  addMapLayerShear();
  composeFeedback();
  decodeImage(packResource[3 + (pictureIndex < 3 ? pictureIndex : 0)], overlayImage);
  blendAmount = static_cast<uint8_t>(partPhase < 0 ? 0 : partPhase);
  blendImagesAndAddNoise();
  presentImage(overlayImage);
  halveDrawLayer();
}

void frameRotoAnimTextA() {
  rotozoomPrep(5, 4);
  rotoOffsetU = 40;
  rotoWaveIndex = 231;
  rotoAnimText(packResource[11]);
}

void frameRotoAnimTextB() {
  if (!firstCalls.frameRotoAnimTextB) {
    animationFrame = 0;
    firstCalls.frameRotoAnimTextB = true;
  }
  rotozoomPrep(5, 5);
  rotoAnimText(packResource[12]);
}

void frameNone() {}

void frameRotoWords() {
  rotozoomPrep(6, 4);
  drawRotozoomOf(packResource[2]);
  composeFeedback();
  drawWordFlash(frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameRotoGear() {
  rotozoomPrep(6, 4);
  drawRotozoomOf(packResource[2]);
  composeFeedback();
  animationResource = packResource[14];
  stepAnimation();
  blendAmount = 32;
  blendImagesAndAddNoise();
  drawGear();
  textSource = data::RotoGearText;
  drawText(overlayImage);
  presentImage(overlayImage);
  halveDrawLayer();
}

void framePictureAnim() {
  if (!firstCalls.framePictureAnim) {
    animationFrame = 0;
    partPhase = 64;
    firstCalls.framePictureAnim = true;
  }
  decodeImage(packResource[6], frameImage);
  animationResource = packResource[11];
  stepAnimation();
  blendAmount = waveBlend(partPhase);
  blendImagesAndAddNoise();
  textSource = data::PictureAnimText;
  drawText(overlayImage);
  presentImage(overlayImage);
}

void frameMapPair() {
  addMapLayerSoft();
  addMapLayerShade();
  composeFeedback();
  addNoiseAndBase(frameImage);
  presentImage(frameImage);
  halveDrawLayer();
}

void frameMapShear() {
  addMapLayerShear();
  composeFeedback();
  presentWithBase();
  halveDrawLayer();
}

void frameStrobe() {
  strobeMask ^= 255;
  platform::outb(DacPixelMask, strobeMask);
  for (int i = 0; i < 5; ++i) waitRetraceStart();
}

void frameSequenceGear() {
  platform::outb(DacPixelMask, 255);
  showSequenceFrame();
  addNoiseAndBase(overlayImage);
  drawGear();
  textSource = data::SequenceTexts[textIndex < 5 ? textIndex : 0];
  drawText(overlayImage);
  presentImage(overlayImage);
}

void frameAnimationText() {
  if (!firstCalls.frameAnimationText) {
    animationFrame = 0;
    firstCalls.frameAnimationText = true;
  }
  animationResource = packResource[7];
  stepAnimation();
  addNoiseAndBase(overlayImage);
  textSource = data::AnimationTextText;
  drawText(overlayImage);
  presentImage(overlayImage);
}

void frameRotoMapText() {
  rotozoomPrep(5, 6);
  drawRotozoomOf(packResource[13]);
  addMapLayerSoft();
  composeFeedback();
  drawText(frameImage);
  presentWithBase();
  quarterDrawLayer();
}

void frameRotoText() {
  rotozoomPrep(4, 5);
  drawRotozoomOf(packResource[13]);
  composeFeedback();
  drawText(frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameMapWarp() {
  composeFeedback();
  addMapLayerWarp();
  addNoiseAndBase(frameImage);
  presentImage(frameImage);
  halveDrawLayer();
}

void framePictureCycle() {
  if (!firstCalls.framePictureCycle) {
    animationFrame = 0;
    firstCalls.framePictureCycle = true;
  }
  const uint32_t resource = cycleResource >= 16 && cycleResource <= 19 ? cycleResource : 16;
  decodeImage(packResource[resource], frameImage);
  animationResource = packResource[11];
  stepAnimation();
  blendAmount = 48;
  blendImagesAndAddNoise();
  drawWordFlash(overlayImage);
  presentImage(overlayImage);
}

void frameRotoTextB() {
  rotozoomPrep(5, 6);
  drawRotozoomOf(packResource[15]);
  composeFeedback();
  drawText(frameImage);
  presentWithBase();
  halveDrawLayer();
}

void frameFinale() {
  rotozoomPrep(6, 6);
  drawRotozoomOf(packResource[15]);
  composeFeedback();
  showSequenceFrame();
  blendAmount = 32;
  blendImagesAndAddNoise();
  drawGear();
  drawWordFlash(overlayImage);
  presentImage(overlayImage);
  halveDrawLayer();
}

void frameGearNoise() {
  gearSpin = static_cast<uint8_t>(gearSpin + 4);
  rotationX = static_cast<uint8_t>(rotationX + 2);
  rotationY = static_cast<uint8_t>(rotationY - 1);
  addNoiseAndBase(overlayImage);
  drawGear();
  presentImage(overlayImage);
  dimOverlayImage();
}

}  // namespace show
