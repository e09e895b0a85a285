// The palette, the flash blend and the blend tables.

#include <gtest/gtest.h>

#include "data/show_palette.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// Integer division rounded toward minus infinity: floorDiv(-5, 4) is -2, where C++ division would
// give -1.
int floorDiv(int a, int b) {
  return (a >= 0) ? a / b : -((-a + b - 1) / b);
}
// BlendCube is read as a 64 x 64 x 64 array of start a, target b and amount k, with k varying
// fastest.
int cube(int a, int b, int k) {
  return resourceState.BlendCube[a * 4096 + b * 64 + k];
}
// Lerp4Table packs four amounts for each pair at index a * 256 + b * 4 + k, with k in 0..3.
int lerp4(int a, int b, int k) {
  return paletteState.Lerp4Table[a * 256 + b * 4 + k];
}

TEST(BlendCube, EveryEntryIsTheFloorFormula) {
  ShowFixture f;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      for (int k = 0; k < 64; ++k) {
        ASSERT_EQ(cube(a, b, k), a + floorDiv((k + 1) * (b - a), 64)) << a << " " << b << " " << k;
      }
    }
  }
}

// Amount 63 always lands on b because (63 + 1) * (b - a) / 64 is exactly b - a, and blending a
// value with itself leaves it unchanged at every amount.
TEST(BlendCube, EdgeCases) {
  ShowFixture f;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) EXPECT_EQ(cube(a, b, 63), b);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(cube(a, a, k), a);
  }
  // Downward blends round down even at amount 0: cube(10, 0, 0) is 10 + floor(-10 / 64) = 9, and
  // cube(0, 63, 62) is floor(63 * 63 / 64) = floor(62.02) = 62.
  EXPECT_EQ(cube(10, 0, 0), 9);
  EXPECT_EQ(cube(0, 10, 0), 0);
  EXPECT_EQ(cube(0, 63, 62), 62);
  EXPECT_EQ(cube(63, 0, 63), 0);
}

TEST(Lerp4Table, EveryEntryIsTheFloorFormulaAndEdgeCases) {
  ShowFixture f;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      for (int k = 0; k < 4; ++k) ASSERT_EQ(lerp4(a, b, k), a + floorDiv((k + 1) * (b - a), 4));
    }
  }
  auto four = [](int a, int b) {
    return std::vector<int>{lerp4(a, b, 0), lerp4(a, b, 1), lerp4(a, b, 2), lerp4(a, b, 3)};
  };
  EXPECT_EQ(four(0, 60), (std::vector<int>{15, 30, 45, 60}));
  EXPECT_EQ(four(60, 0), (std::vector<int>{45, 30, 15, 0}));
  // In quarters, (8, 7) falls to 7 at the first step because floor(-1 / 4) is -1, while (7, 8)
  // reaches 8 only at the last step.
  EXPECT_EQ(four(7, 8), (std::vector<int>{7, 7, 7, 8}));
  EXPECT_EQ(four(8, 7), (std::vector<int>{7, 7, 7, 7}));
}

// The cross-fade takes frameImage as the start and overlayImage as the target, and writes the
// result back over overlayImage.
TEST(BlendImages, CrossFadesThroughTheCubeAndLeavesFrameImage) {
  ShowFixture f;
  for (int p = 0; p < ImagePixels; ++p) {
    layerState.frameImage[p] = static_cast<uint8_t>(p % 64);
    layerState.overlayImage[p] = static_cast<uint8_t>((p / 64) % 64);
  }
  paletteState.blendAmount = 20;
  blendImages();
  for (int p = 0; p < ImagePixels; ++p) {
    ASSERT_EQ(layerState.overlayImage[p], cube(p % 64, (p / 64) % 64, 20)) << p;
    ASSERT_EQ(layerState.frameImage[p], p % 64);
  }
  // Amount 63: the overlay stays; 0: the frame moved by less than a step.
  layerState.overlayImage[5] = 40;
  layerState.frameImage[5] = 10;
  paletteState.blendAmount = 63;
  blendImages();
  EXPECT_EQ(layerState.overlayImage[5], 40);
  paletteState.blendAmount = 0;
  blendImages();
  EXPECT_EQ(layerState.overlayImage[5], 10);
}

// Every amount on every pair of values: the cube's floor formula; a stray
// value of 64 or more counts as its low six bits.
TEST(BlendImages, EveryAmountAndPairGivesTheFloorFormula) {
  ShowFixture f;
  for (int k = 0; k < 64; ++k) {
    for (int p = 0; p < ImagePixels; ++p) {
      const int pair = p % 4096;
      // Past the first 4096 * 8 pixels the values carry stray top bits.
      const int block = p / 4096;  // 0..15
      const bool stray = block >= 8;
      // The uint8_t cast keeps only bits 6 and 7 of block << 6, so blocks 8 and 12 carry no stray
      // bits, while the other blocks from 9 to 15 carry 64, 128 or 192.
      layerState.frameImage[p] = static_cast<uint8_t>((pair / 64) | (stray ? block << 6 : 0));
      layerState.overlayImage[p] =
          static_cast<uint8_t>((pair % 64) | (stray ? (block + 1) << 6 : 0));
    }
    paletteState.blendAmount = static_cast<uint8_t>(k);
    blendImages();
    for (int p = 0; p < ImagePixels; ++p) {
      const int a = (p % 4096) / 64, b = p % 64;
      ASSERT_EQ(layerState.overlayImage[p], a + floorDiv((k + 1) * (b - a), 64))
          << "amount " << k << " a " << a << " b " << b << " pixel " << p;
    }
  }
}

// DAC entry e must hold the three bytes of ShowPalette that start at 3 * e.
TEST(Palette, UploadWritesAll256Colours) {
  ShowFixture f;
  uploadPalette();
  for (int e = 0; e < 256; ++e) {
    const auto c = f.t.machine.vga.dacEntry(e);
    ASSERT_EQ(c[0], data::ShowPalette[3 * e]);
    ASSERT_EQ(c[1], data::ShowPalette[3 * e + 1]);
    ASSERT_EQ(c[2], data::ShowPalette[3 * e + 2]);
  }
}

TEST(Palette, BlendEffectPaletteReachesTheTargetBlockAtAmount63) {
  ShowFixture f;
  uploadPalette();
  for (uint32_t block = 0; block < 3; ++block) {
    // flashTargetBlock is a byte offset into the palette: 192 * block skips 64 three-byte entries
    // per block, so the target colours are entries 64 * block to 64 * block + 63.
    paletteState.flashTargetBlock = 192 * block;
    blendEffectPalette(63);
    for (int i = 0; i < 64; ++i) {
      const auto c = f.t.machine.vga.dacEntry(0xC0 + i);
      const size_t t = 3 * (64 * block + i);
      ASSERT_EQ(c[0], data::ShowPalette[t]) << block << " " << i;
      ASSERT_EQ(c[1], data::ShowPalette[t + 1]);
      ASSERT_EQ(c[2], data::ShowPalette[t + 2]);
    }
    EXPECT_EQ(f.t.machine.vga.dacEntry(10)[0], data::ShowPalette[30]) << "0..191 untouched";
  }
  paletteState.flashTargetBlock = 192;
  // At amount 20, each entry from 0xC0 to 0xFF blends from its own palette colour toward entry 64
  // + i through the same cube used for images.
  blendEffectPalette(20);
  for (int i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int base = data::ShowPalette[3 * (192 + i) + c];
      const int target = data::ShowPalette[3 * (64 + i) + c];
      ASSERT_EQ(f.t.machine.vga.dacEntry(0xC0 + i)[c], cube(base, target, 20));
    }
  }
}

}  // namespace
