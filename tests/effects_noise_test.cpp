// The noise frames, their window and addNoiseAndBase.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "effects/layers.h"
#include "effects/noise.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/tables.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// Each of the five noise frames has 200 shade entries, one for each row; the first and last 20
// rows average between 25 and 40, while rows 80 to 119 stay at 6 or less.
TEST(NoiseTables, RowShadeHasTheShapeOfThePart) {
  for (int f = 0; f < 5; ++f) {
    double top = 0, bottom = 0;
    for (int y = 0; y < 20; ++y) {
      top += NoiseRowShade[200 * f + y];
      bottom += NoiseRowShade[200 * f + 199 - y];
    }
    EXPECT_GT(top / 20, 25.0) << "frame " << f;
    EXPECT_LT(top / 20, 40.0) << "frame " << f;
    EXPECT_GT(bottom / 20, 25.0) << "frame " << f;
    EXPECT_LT(bottom / 20, 40.0) << "frame " << f;
    for (int y = 80; y < 120; ++y) EXPECT_LE(NoiseRowShade[200 * f + y], 6) << y;
  }
  for (uint8_t shade : NoiseRowShade) EXPECT_LE(shade, 63);
  // More than 100 distinct values among RandomBytes rules out a short repeating pattern.
  std::set<uint8_t> distinct(RandomBytes.begin(), RandomBytes.end());
  EXPECT_GT(distinct.size(), 100u) << "random bytes, not a pattern";
}

TEST(NoiseFrames, EveryByteIn0To7AndShadedRowsDarker) {
  ShowFixture f;
  std::vector<uint8_t> frames(NoiseFramesBytes);
  NoiseRandom random(12345);
  generateNoiseFramesFrom(random, frames.data());
  for (int f5 = 0; f5 < 5; ++f5) {
    for (int y = 0; y < 200; ++y) {
      const int shade = NoiseRowShade[200 * f5 + y];
      // Shade 0 allows values up to 7, shade 40 allows (63 - 40) >> 3 = 2, and shade 63 or more
      // allows only 0.
      const int limit = shade >= 63 ? 0 : (63 - shade) >> 3;
      std::set<int> seen;
      for (int x = 0; x < 320; ++x) {
        const int v = frames[(200 * f5 + y) * 320 + x];
        ASSERT_LE(v, 7);
        ASSERT_LE(v, limit) << "frame " << f5 << " row " << y << " shade " << shade;
        seen.insert(v);
      }
      // Only unshaded rows are checked for the full spread: among their 320 pixels all eight
      // values from 0 to 7 must turn up.
      if (shade == 0) {
        EXPECT_EQ(seen.size(), 8u) << "an unshaded row spreads over 0..7";
      }
    }
  }
}

TEST(NoiseFrames, FollowTheStepsOfThePart) {
  // The first pixel from a known pair of random bytes.
  NoiseRandom probe(777);
  // The probe has the same seed as the generator, so its first two bytes are the ones the
  // generator uses for pixel 0.
  const uint8_t r1 = probe.next(), r2 = probe.next();
  // Each step wraps to a byte: the first random byte is offset by the low byte of its sine entry,
  // and then by the random table entry at that result.
  uint8_t t = static_cast<uint8_t>(r1 + static_cast<uint8_t>(SineTable[r1]));
  t = static_cast<uint8_t>(t + RandomBytes[t]);
  const uint8_t a = t;
  uint8_t u = static_cast<uint8_t>(r2 + RandomBytes[r2]);
  // The second byte plus its table entry is added to the first result, wrapped and divided by
  // four; the row shade is then subtracted, a negative difference becomes 0, and the stored pixel
  // is that difference divided by eight.
  u = static_cast<uint8_t>((u + a) & 255) >> 2;
  int d = u - NoiseRowShade[0];
  if (d < 0) d = 0;
  std::vector<uint8_t> frames(NoiseFramesBytes);
  NoiseRandom random(777);
  generateNoiseFramesFrom(random, frames.data());
  EXPECT_EQ(frames[0], d >> 3);
}

// Each fixture generates the noise frames while it loads, so two fixtures built one after the
// other must hold identical frames.
TEST(NoiseFrames, GeneratedFromThePitCounterReproducibly) {
  std::vector<uint8_t> first, second;
  {
    ShowFixture f;
    first.assign(resourceState.noiseFrames, resourceState.noiseFrames + NoiseFramesBytes);
  }
  {
    ShowFixture f;
    second.assign(resourceState.noiseFrames, resourceState.noiseFrames + NoiseFramesBytes);
  }
  EXPECT_EQ(first, second) << "the headless machine's timer reads the same at load";
}

// The noise is added to each pixel and clamped at 63 before 0xC0 is added: 60 + 7 = 67 clamps to
// 63 and gives 0xFF, while 10 + 7 = 17 gives 0xD1.
TEST(AddNoiseAndBase, ClampsAt63AndAddsTheBase) {
  ShowFixture f;
  std::memset(resourceState.noiseFrames, 0, NoiseFramesBytes);
  resourceState.noiseFrames[0] = 7;
  resourceState.noiseFrames[3] = 7;
  layerState.overlayImage[0] = 60;
  layerState.overlayImage[1] = 0;
  layerState.overlayImage[2] = 63;
  layerState.overlayImage[3] = 10;
  noiseState.noiseOffset = 0;
  addNoiseAndBase(layerState.overlayImage);
  EXPECT_EQ(layerState.overlayImage[0], 0xFF);
  EXPECT_EQ(layerState.overlayImage[1], 0xC0);
  EXPECT_EQ(layerState.overlayImage[2], 0xFF);
  EXPECT_EQ(layerState.overlayImage[3], 0xC0 + 17);
  for (int p = 4; p < ImagePixels; ++p) ASSERT_EQ(layerState.overlayImage[p], 0xC0);
}

TEST(AddNoiseAndBase, ReadsTheWindowAtNoiseOffset) {
  ShowFixture f;
  for (uint32_t i = 0; i < NoiseFramesBytes; ++i)
    resourceState.noiseFrames[i] = static_cast<uint8_t>(i % 7);
  // The window is 64,000 bytes long and starts at noiseOffset, so pixel 63,999 reads entry 254,200
  // + 63,999, and the pattern i % 7 shows which entry each pixel took.
  noiseState.noiseOffset = 254'200;  // the last window
  addNoiseAndBase(layerState.frameImage);
  EXPECT_EQ(layerState.frameImage[0], 0xC0 + 254'200 % 7);
  EXPECT_EQ(layerState.frameImage[63999], 0xC0 + (254'200 + 63'999) % 7);
  for (int p = 0; p < ImagePixels; ++p) ASSERT_GE(layerState.frameImage[p], 0xC0);
}

// The frame routines' blend and noise in one pass: the cross-fade's floor
// formula, then the window added with the clamp at 63 and the base, on
// random images at several amounts and windows.
TEST(BlendImagesAndAddNoise, IsTheBlendFollowedByTheNoise) {
  ShowFixture f;
  std::mt19937 rng(11);
  // Each case pairs a blend amount with a noise offset; amounts 0 and 63 are the two ends of the
  // blend range.
  struct Case {
    uint8_t amount;
    uint32_t offset;
  };
  for (const Case c : {Case{0, 0}, Case{32, 3100}, Case{48, 127'100}, Case{63, 254'200}}) {
    std::vector<uint8_t> frame(ImagePixels), overlay(ImagePixels);
    for (int p = 0; p < ImagePixels; ++p) {
      frame[p] = layerState.frameImage[p] = static_cast<uint8_t>(rng() % 64);
      overlay[p] = layerState.overlayImage[p] = static_cast<uint8_t>(rng() % 64);
    }
    paletteState.blendAmount = c.amount;
    noiseState.noiseOffset = c.offset;
    blendImagesAndAddNoise();
    for (int p = 0; p < ImagePixels; ++p) {
      // The blend rounds toward minus infinity: with a = 40, b = 10 and amount 32, n = 33 * -30 =
      // -990, and floor(-990 / 64) = -16 gives 24.
      const int a = frame[p], b = overlay[p], n = (c.amount + 1) * (b - a);
      const int blended = a + (n >= 0 ? n / 64 : -((-n + 63) / 64));
      // Noise is added after the blend and clamped at 63, and the base 0xC0 comes last, so every
      // result lies in 0xC0..0xFF.
      const int expected = 0xC0 + std::min(63, blended + resourceState.noiseFrames[c.offset + p]);
      ASSERT_EQ(layerState.overlayImage[p], expected)
          << "amount " << int{c.amount} << " offset " << c.offset << " pixel " << p;
      ASSERT_EQ(layerState.frameImage[p], frame[p]) << "frameImage is only read";
    }
  }
}

}  // namespace
