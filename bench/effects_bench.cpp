// The effects and every frame routine, on a synthetic pack of realistic shape:
// random textures, a zooming displacement map, a smooth UvMap, run-length
// pictures, animations and a sequence image coded as the show's are, and a
// font of 20-row glyphs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "data/font.h"
#include "data/pack_layout.h"
#include "data/texts.h"
#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/noise.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/state.h"
#include "effects/text.h"
#include "platform/extender.h"
#include "platform/machine.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/program.h"
#include "show/script_state.h"

namespace {

using namespace effects;

// Run-length codes values 0..15 with the forms a picture uses: long runs
// (0,0) and short runs (1,0); `delta` codes values as negative deltas (0,1)
// where non-zero.
std::vector<uint8_t> encodeRuns(const std::vector<uint8_t>& values) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < values.size()) {
    size_t n = 1;
    while (i + n < values.size() && values[i + n] == values[i] && n < 1024) ++n;
    const uint8_t v = values[i];
    // A run of 3 of value 5 gives the one byte 0x80|20|2 = 0x96. A run of 300 of value 2 has n-1 =
    // 299 = 0x12B and gives 0x09 then 0x2B. Values must stay in 0..15 to fit bits 2..5.
    if (n <= 4) {
      out.push_back(static_cast<uint8_t>(0x80 | (v << 2) | (n - 1)));
    } else {
      out.push_back(static_cast<uint8_t>((v << 2) | ((n - 1) >> 8)));
      out.push_back(static_cast<uint8_t>(n - 1));
    }
    i += n;
  }
  return out;
}

// A picture of diagonal bands `band` pixels wide, with a speck of noise on
// one pixel in `speck` (none for 0).
std::vector<uint8_t> pictureValues(std::mt19937& rng, size_t count, int width, int band = 16,
                                   int speck = 16) {
  std::vector<uint8_t> v(count);
  for (size_t p = 0; p < count; ++p) {
    const int x = static_cast<int>(p % width), y = static_cast<int>(p / width);
    // The short-circuit on speck keeps rng() % 0 from ever running. A non-zero speck adds 1 with
    // chance 1/speck.
    const int noise = speck && rng() % speck == 0 ? 1 : 0;
    // The value rises by one every `band` columns and every 8 rows, then wraps at 16. For example,
    // x=35, y=17 and band 16 give 2+2 = 4.
    v[p] = static_cast<uint8_t>((x / band + y / 8 + noise) & 15);
  }
  return v;
}

struct BenchShow {
  BenchShow() {
    platform::MachineConfig config;
    config.fps = 0;
    config.extendedPoolBytes = 8 * 1024 * 1024;
    machine =
        std::make_unique<platform::Machine>(config, std::make_unique<platform::VirtualClock>());
    // The scope is made after the machine and destroyed before it, by the reverse order of the
    // members. The calls below that reach the platform need it in place.
    scope = std::make_unique<platform::MachineScope>(*machine);
    show::resetShowState();
    platform::setVideoMode(0x13);
    std::mt19937 rng(1234);
    uint8_t* pack = platform::allocHigh(data::PackBytes);
    // Random bytes fill the whole pack first, so every resource has content. Only the parts
    // written below get a shape.
    for (uint32_t i = 0; i < data::PackBytes; ++i) pack[i] = static_cast<uint8_t>(rng());
    for (int i = 0; i < data::ResourceCount; ++i)
      resourceState.packResource[i] = pack + data::ResourceOffsets[i];
    resourceState.packEnd = pack + data::PackBytes;
    // Displacement: a slight zoom toward the centre.
    for (int r = 0; r < 100; ++r) {
      for (int c = 0; c < 160; ++c) {
        // Each cell of the 160x100 map points to a source 15/16 as far from the centre. For r=0,
        // c=0: sr = 50 + (-750/16) = 50 - 46 = 4 and sc = 80 - 75 = 5, so v = 4*160+5 = 645,
        // stored low byte first.
        const int sr = 50 + (r - 50) * 15 / 16, sc = 80 + (c - 80) * 15 / 16;
        const int i = r * 160 + c, v = sr * 160 + sc;
        resourceState.packResource[0][2 * i] = static_cast<uint8_t>(v);
        resourceState.packResource[0][2 * i + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
    // UvMap: angle and distance around the centre, a shade growing outward.
    for (int j = 0; j < 16000; ++j) {
      // The three 16000-byte planes are written in reverse pixel order: j = 0 holds pixel 15999.
      const int i = 15999 - j, r = i / 160, c = i % 160;
      resourceState.packResource[9][j] = static_cast<uint8_t>((c * 3 + r) & 255);
      resourceState.packResource[9][16000 + j] = static_cast<uint8_t>((r * 5 + c / 4) & 255);
      // The Manhattan distance from (50,80) divided by 8 ranges from 0 at the centre to 16 at the
      // corners, for example (49+79)/8 = 16.
      resourceState.packResource[9][32000 + j] =
          static_cast<uint8_t>((std::abs(r - 50) + std::abs(c - 80)) / 8);
    }
    // Pictures.
    for (int res : {3, 4, 5, 6, 16, 17, 18, 19}) {
      std::vector<uint8_t> runs = encodeRuns(pictureValues(rng, 64000, 320));
      // The picture's pixel count sits little-endian in bytes 3 and 4 and its runs start at byte
      // 5, so the slot must hold the runs plus 5 bytes. Wider bands without specks give far fewer
      // runs.
      if (runs.size() + 5 > data::resourceBytes(res)) {
        runs = encodeRuns(pictureValues(rng, 64000, 320, 64, 0));  // plainer, to fit its slot
      }
      uint8_t* r = resourceState.packResource[res];
      r[3] = 64000 & 255;
      r[4] = 64000 >> 8;
      std::memcpy(r + 5, runs.data(), runs.size());
      // This total of coded picture bytes is only recorded; nothing below reads it.
      pictureBytes += runs.size();
    }
    // Animations: a key frame and difference frames of small changes.
    for (int res : {7, 10, 11, 12, 14}) buildAnimation(rng, res);
    // Sequence image 0 (the stand-in offsets are all 0).
    const std::vector<uint8_t> seq = encodeRuns(pictureValues(rng, 16000, 160));
    // Resource 8 gets the runs of a 160x100 image from its first byte, with no count in front.
    std::memcpy(resourceState.packResource[8], seq.data(), seq.size());

    // Each table is allocated in high memory before the call that fills it, so the order of the
    // pairs below matters.
    resourceState.BlendCube = platform::allocHigh(BlendCubeBytes);
    buildBlendCube();
    resourceState.noiseFrames = platform::allocHigh(NoiseFramesBytes);
    generateNoiseFrames();
    fillOverlayRows();
    resourceState.textTexture = platform::allocHigh(TextTextureBytes);
    std::memset(resourceState.textTexture, 0, TextTextureBytes);
    buildLerp4Table();
    uploadPalette();
    // A font of 12 x 20 glyphs in every slot but space.
    fontDirectory.assign(data::FontSlots, 0);
    // Slots with no glyph keep offset 0, which points at these four zero bytes. Each glyph's
    // offset is counted from the start of the block.
    fontBlock = {0, 0, 0, 0};
    for (int code = 33; code <= 150; ++code) {
      fontDirectory[code - data::FontFirstCode] = static_cast<uint32_t>(fontBlock.size());
      // Each glyph is a 4-byte header, 12 then 20 each as a little-endian 16-bit value, followed
      // by 240 = 12*20 pixel bytes of 0..15. Code 33 lands at offset 4, code 34 at 248.
      fontBlock.insert(fontBlock.end(), {12, 0, 20, 0});
      for (int p = 0; p < 240; ++p) fontBlock.push_back(static_cast<uint8_t>((p * 7 + code) % 16));
    }
    // These are raw pointers into the two vectors, so the vectors must not be resized once this
    // runs.
    textState.font = {fontDirectory.data(), fontBlock.data()};
    for (int i = 0; i < 300; ++i) {
      // Three hundred scattered pixels seed the two layers. 300*50 and 300*37 both stay under
      // 16000, so no position repeats.
      layerState.drawLayer[i * 50 % 16000] = 40;
      layerState.feedbackLayer[i * 37 % 16000] = 30;
    }
  }

  void buildAnimation(std::mt19937& rng, int res) {
    uint8_t* r = resourceState.packResource[res];
    // One frame means only the key frame is written, with no difference frames.
    const uint32_t frames = res == 14 ? 1 : 8;  // resource 14 is small
    std::vector<uint8_t> body;
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> frame =
        pictureValues(rng, AnimationPixels, AnimationWidth, 6, res == 14 ? 0 : 16);
    for (auto& v : frame) v = static_cast<uint8_t>(v % 8 + 4);
    // The header holds the frame count at 0, frame 0's offset at 4 and frame f's offset at 8+4f
    // for f ≥ 1. Bytes 8..11 stay as the pack's random bytes. With 8 frames the header is 40
    // bytes.
    const uint32_t header = 8 + 4 * frames;
    offsets.push_back(header);
    std::vector<uint8_t> runs = encodeRuns(frame);
    body.insert(body.end(), runs.begin(), runs.end());
    for (uint32_t f = 1; f < frames; ++f) {
      offsets.push_back(header + static_cast<uint32_t>(body.size()));
      // Deltas 0 or +1/-1 alternating by frame, coded as 0 runs and negative runs.
      std::vector<uint8_t> delta(AnimationPixels, 0);
      for (int p = 0; p < AnimationPixels; p += 5) delta[p] = (f & 1) ? 1 : 15;  // -1 or +1 as 0xFF
      std::vector<uint8_t> coded;
      size_t i = 0;
      while (i < delta.size()) {
        size_t n = 1;
        while (i + n < delta.size() && delta[i + n] == delta[i] && n < 1024) ++n;
        // Value 15 always takes the two-byte form with bit 0x40 set. A lone one codes as 0x7C,
        // 0x00. Every fifth pixel is non-zero, so the frame alternates one such run with zero runs
        // of 4, coded 0x83.
        if (delta[i] == 15) {
          coded.push_back(static_cast<uint8_t>(0x40 | (15 << 2) | ((n - 1) >> 8)));
          coded.push_back(static_cast<uint8_t>(n - 1));
        } else if (n <= 4) {
          coded.push_back(static_cast<uint8_t>(0x80 | (delta[i] << 2) | (n - 1)));
        } else {
          coded.push_back(static_cast<uint8_t>((delta[i] << 2) | ((n - 1) >> 8)));
          coded.push_back(static_cast<uint8_t>(n - 1));
        }
        i += n;
      }
      body.insert(body.end(), coded.begin(), coded.end());
    }
    auto put = [r](uint32_t at, uint32_t v) {
      // Stores v as four little-endian bytes.
      for (int b = 0; b < 4; ++b) r[at + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    put(0, frames);
    put(4, offsets[0]);
    for (uint32_t f = 1; f < frames; ++f) put(8 + 4 * f, offsets[f]);
    std::memcpy(r + header, body.data(), body.size());
  }

  size_t pictureBytes = 0;
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<platform::MachineScope> scope;
  std::vector<uint32_t> fontDirectory;
  std::vector<uint8_t> fontBlock;
};

BenchShow& benchShow() {
  // The function-local static is built once, on the first benchmark that runs. Every benchmark
  // after it shares the same machine, pack and effect state, including whatever earlier runs left
  // behind.
  static BenchShow show;
  return show;
}

void prepareParameters() {
  // The uint8_t casts wrap the angles and phases modulo 256, so each round draws a different pose.
  rotozoomState.rotoAngle = static_cast<uint8_t>(rotozoomState.rotoAngle + 37);
  rotozoomState.rotoZoomPhase = static_cast<uint8_t>(rotozoomState.rotoZoomPhase + 11);
  rotozoomState.mapShiftU = static_cast<uint8_t>(rotozoomState.mapShiftU + 3);
  rotozoomState.mapShiftV = static_cast<uint8_t>(rotozoomState.mapShiftV + 1);
  animationState.animationAdvance = AnimationAdvanceOn;
  gearState.gearSpin = static_cast<uint8_t>(gearState.gearSpin + 4);
  gearState.rotationX = static_cast<uint8_t>(gearState.rotationX + 3);
  gearState.rotationY = static_cast<uint8_t>(gearState.rotationY - 4);
  // The offset grows by NoiseOffsetStep and returns to 0 rather than reaching NoiseOffsetLimit.
  noiseState.noiseOffset = noiseState.noiseOffset + NoiseOffsetStep >= NoiseOffsetLimit
                               ? 0
                               : noiseState.noiseOffset + NoiseOffsetStep;
}

void benchRoutine(benchmark::State& state, show::FrameRoutine routine, const char* text) {
  benchShow();
  // These script and animation values are set once before timing. Each round then starts from
  // whatever the previous round left.
  show::scriptState.cycleResource = 16;
  show::scriptState.partPhase = 10;
  effects::animationState.sequenceIndex = 0;
  effects::animationState.animationFrame = 0;  // as the part's cue or first call sets it
  for (auto _ : state) {
    prepareParameters();
    // The text is set inside the loop, so every call starts from the given text whatever the
    // previous call left there.
    textState.textSource = text;
    routine();
    // ClobberMemory makes the compiler treat all memory as read, so the routine's writes cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
}

// The macro defines BM_<name> for the frame routine show::<name> and registers it. The trailing
// BENCHMARK leaves a value to chain settings on, as frameStrobe does.
#define FRAME_BENCH(name, text)             \
  void BM_##name(benchmark::State& state) { \
    benchRoutine(state, show::name, text);  \
  }                                         \
  BENCHMARK(BM_##name)

FRAME_BENCH(frameTitle, nullptr);
FRAME_BENCH(frameAnimation, nullptr);
FRAME_BENCH(framePictureFade, nullptr);
FRAME_BENCH(frameRotoAnimTextA, data::RotoAnimText0Text);
FRAME_BENCH(frameRotoAnimTextB, data::RotoAnimText2Text);
FRAME_BENCH(frameNone, nullptr);
FRAME_BENCH(frameRotoWords, nullptr);
FRAME_BENCH(frameRotoGear, nullptr);
FRAME_BENCH(framePictureAnim, nullptr);
FRAME_BENCH(frameMapPair, nullptr);
FRAME_BENCH(frameMapShear, nullptr);
// This routine is held to exactly 50 rounds instead of the library's own choice of count.
FRAME_BENCH(frameStrobe, nullptr)->Iterations(50);
FRAME_BENCH(frameSequenceGear, nullptr);
FRAME_BENCH(frameAnimationText, nullptr);
FRAME_BENCH(frameRotoMapText, data::RotoMapText0Text);
FRAME_BENCH(frameRotoText, data::RotoText1Text);
FRAME_BENCH(frameMapWarp, nullptr);
FRAME_BENCH(framePictureCycle, nullptr);
FRAME_BENCH(frameRotoTextB, data::RotoTextB2Text);
FRAME_BENCH(frameFinale, nullptr);
FRAME_BENCH(frameGearNoise, nullptr);

// As a template it takes both plain functions and lambdas without any conversion.
template <typename F>
void benchEffect(benchmark::State& state, F effect) {
  benchShow();
  for (auto _ : state) {
    prepareParameters();
    effect();
    benchmark::ClobberMemory();
  }
}

void BM_composeFeedback(benchmark::State& s) {
  benchEffect(s, composeFeedback);
}
void BM_drawRotozoom(benchmark::State& s) {
  // The shifts are set once before timing; prepareParameters does not touch them.
  rotozoomState.rotoZoomShift = 5;
  rotozoomState.rotoValueShift = 4;
  benchEffect(s, [] {
    // rotationZ follows rotoAngle, which prepareParameters moves on by 37 each round.
    rotozoomState.rotationZ = rotozoomState.rotoAngle;
    drawRotozoom(resourceState.packResource[13]);
    // halveDrawLayer is timed together with the effect here. It has its own benchmark below, so
    // its cost can be subtracted.
    halveDrawLayer();
  });
}
void BM_addMapLayerShear(benchmark::State& s) {
  benchEffect(s, [] {
    addMapLayerShear();
    halveDrawLayer();
  });
}
void BM_addMapLayerSoft(benchmark::State& s) {
  benchEffect(s, [] {
    addMapLayerSoft();
    halveDrawLayer();
  });
}
void BM_addMapLayerShade(benchmark::State& s) {
  benchEffect(s, [] {
    addMapLayerShade();
    halveDrawLayer();
  });
}
void BM_addMapLayerWarp(benchmark::State& s) {
  benchEffect(s, [] {
    addMapLayerWarp();
    halveDrawLayer();
  });
}
void BM_halveDrawLayer(benchmark::State& s) {
  benchEffect(s, halveDrawLayer);
}
void BM_blendImages(benchmark::State& s) {
  benchEffect(s, [] {
    // blendAmount cycles through 0..63.
    paletteState.blendAmount = static_cast<uint8_t>((paletteState.blendAmount + 1) & 63);
    // Every 1000th overlay pixel, 64 in all, is masked back into 0..63 before blending.
    for (int p = 0; p < 64; ++p) layerState.overlayImage[p * 1000] &= 63;
    blendImages();
  });
}
void BM_blendImagesAndAddNoise(benchmark::State& s) {
  benchEffect(s, [] {
    paletteState.blendAmount = static_cast<uint8_t>((paletteState.blendAmount + 1) & 63);
    blendImagesAndAddNoise();
    dimOverlayImage();  // back to intensities for the next round
  });
}
void BM_addNoiseAndBase(benchmark::State& s) {
  benchEffect(s, [] {
    addNoiseAndBase(layerState.frameImage);
    dimOverlayImage();  // keeps frameImage-like values bounded for the next round
    // The copy is timed too. It makes the dimmed overlay the next round's frameImage.
    std::memcpy(layerState.frameImage, layerState.overlayImage, ImagePixels);
  });
}
void BM_upscaleFrame(benchmark::State& s) {
  benchEffect(s,
              [] { upscaleFrame(animationState.animationFrameBuffer, layerState.overlayImage); });
}
void BM_stepAnimation(benchmark::State& s) {
  benchEffect(s, [] {
    // The resource is set every round, before stepAnimation reads it.
    animationState.animationResource = resourceState.packResource[10];
    stepAnimation();
  });
}
void BM_decodeImage(benchmark::State& s) {
  benchEffect(s, [] { decodeImage(resourceState.packResource[3], layerState.overlayImage); });
}
void BM_showSequenceFrame(benchmark::State& s) {
  benchEffect(s, showSequenceFrame);
}
void BM_drawGear(benchmark::State& s) {
  benchEffect(s, drawGear);
}
void BM_drawText(benchmark::State& s) {
  benchEffect(s, [] {
    textState.textSource = data::RotoTextB2Text;
    drawText(layerState.frameImage);
  });
}
void BM_presentWithBase(benchmark::State& s) {
  benchEffect(s, presentWithBase);
}

BENCHMARK(BM_composeFeedback);
BENCHMARK(BM_drawRotozoom);
BENCHMARK(BM_addMapLayerShear);
BENCHMARK(BM_addMapLayerSoft);
BENCHMARK(BM_addMapLayerShade);
BENCHMARK(BM_addMapLayerWarp);
BENCHMARK(BM_halveDrawLayer);
BENCHMARK(BM_blendImages);
BENCHMARK(BM_blendImagesAndAddNoise);
BENCHMARK(BM_addNoiseAndBase);
BENCHMARK(BM_upscaleFrame);
BENCHMARK(BM_stepAnimation);
BENCHMARK(BM_decodeImage);
BENCHMARK(BM_showSequenceFrame);
BENCHMARK(BM_drawGear);
BENCHMARK(BM_drawText);
BENCHMARK(BM_presentWithBase);

}  // namespace
