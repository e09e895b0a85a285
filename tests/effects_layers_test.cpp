// The feedback compositor, the dimming operations and presentation.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "effects/layers.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// The displacement map of resource 0: cell i shows the sum of cell map(i).
template <typename F>
void setDisplacement(ShowFixture& f, F map) {
  // Each cell takes two bytes, low byte first, so a cell index of 300 is stored as 44 then 1 and
  // the whole map fills the first 2 * LayerCells bytes of resource 0.
  uint8_t* d = f.resource(0);
  for (int i = 0; i < LayerCells; ++i) {
    const int v = map(i);
    d[2 * i] = static_cast<uint8_t>(v);
    d[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// The curve never drops from one index to the next and takes the top intensity 63 to 52, which is
// why a full cell reads 52 after one frame in the tests below.
TEST(DecayCurve, AsThePartListsItWithMaximum52) {
  EXPECT_EQ(DecayCurve[0], 0);
  EXPECT_EQ(DecayCurve[3], 1);
  EXPECT_EQ(DecayCurve[15], 12);
  EXPECT_EQ(DecayCurve[31], 26);
  EXPECT_EQ(DecayCurve[47], 39);
  EXPECT_EQ(DecayCurve[63], 52);
  for (int i = 1; i < 64; ++i) EXPECT_GE(DecayCurve[i], DecayCurve[i - 1]);
}

// With the identity map each cell shows its own sum, so cell 500 runs DecayCurve on itself: 63
// gives 52, DecayCurve[52] gives 43, then 36, and so on until 2 falls to 0 on the fifteenth frame.
TEST(ComposeFeedback, IdentityCellDecaysFrom63ToZeroIn15Frames) {
  ShowFixture f;
  setDisplacement(f, [](int i) { return i; });
  layerState.feedbackLayer[500] = 63;
  const std::vector<int> expected = {52, 43, 36, 30, 25, 21, 18, 15, 12, 10, 8, 6, 4, 2, 0};
  for (size_t frame = 0; frame < expected.size(); ++frame) {
    composeFeedback();
    EXPECT_EQ(layerState.feedbackLayer[500], expected[frame]) << "frame " << frame + 1;
  }
}

// Cell 0 sums 40 + 40 = 80, which mixLayer clamps to 63 and the curve then decays to 52; cells 1
// to 3 hold sums 0, 1 and 2, which the curve sends to 0.
TEST(ComposeFeedback, SumsClampAt63AndSmallSumsVanish) {
  ShowFixture f;
  setDisplacement(f, [](int i) { return i; });
  layerState.feedbackLayer[0] = 40;
  layerState.drawLayer[0] = 40;
  for (int s = 0; s < 3; ++s) layerState.feedbackLayer[1 + s] = static_cast<uint8_t>(s);
  layerState.feedbackLayer[10] = 30;
  layerState.drawLayer[10] = 10;
  composeFeedback();
  EXPECT_EQ(layerState.mixLayer[0], 63);
  EXPECT_EQ(layerState.feedbackLayer[0], 52);
  EXPECT_EQ(layerState.mixLayer[10], 40);
  EXPECT_EQ(layerState.feedbackLayer[10], DecayCurve[40]);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(layerState.feedbackLayer[1 + s], 0) << "sum " << s;
  EXPECT_EQ(layerState.drawLayer[0], 40) << "drawLayer is only read";
}

// Layer cell (row r, column c) fills the image pixels at rows 2r and 2r + 1 and columns 2c and 2c
// + 1 of the 320-wide frame, so row 7, column 9 lands on rows 14 and 15, columns 18 and 19; the
// pixels one step past the block come from zero cells.
TEST(ComposeFeedback, WritesEachCellAsA2x2BlockOfFrameImage) {
  ShowFixture f;
  setDisplacement(f, [](int i) { return i; });
  std::memset(layerState.frameImage, 0x77, ImagePixels);
  layerState.feedbackLayer[160 * 7 + 9] = 63;  // row 7, column 9
  composeFeedback();
  EXPECT_EQ(layerState.frameImage[14 * 320 + 18], 52);
  EXPECT_EQ(layerState.frameImage[14 * 320 + 19], 52);
  EXPECT_EQ(layerState.frameImage[15 * 320 + 18], 52);
  EXPECT_EQ(layerState.frameImage[15 * 320 + 19], 52);
  EXPECT_EQ(layerState.frameImage[14 * 320 + 20], 0);
  EXPECT_EQ(layerState.frameImage[16 * 320 + 18], 0);
  // Every pixel starts as 0x77, which no decayed value can equal because the curve tops out at 52,
  // so any 0x77 left over marks a pixel the pass skipped.
  for (int p = 0; p < ImagePixels; ++p)
    ASSERT_NE(layerState.frameImage[p], 0x77) << "all overwritten";
}

// Every cell's sum must be formed before any cell is displaced: cell 1 and cell 2 both read cell
// 0's sum of 30, while cell 0 itself takes cell 1's 63 and decays it to 52.
TEST(ComposeFeedback, DisplacementReadsOnlyThisFramesSums) {
  ShowFixture f;
  // Cells 0 and 1 swap; cell 2 shows cell 0; the rest stay.
  setDisplacement(f, [](int i) { return i == 0 ? 1 : i == 1 ? 0 : i == 2 ? 0 : i; });
  layerState.feedbackLayer[0] = 10;
  layerState.drawLayer[0] = 20;  // sum 30
  layerState.feedbackLayer[1] = 63;
  composeFeedback();
  EXPECT_EQ(layerState.feedbackLayer[0], DecayCurve[63]);
  EXPECT_EQ(layerState.feedbackLayer[1], DecayCurve[30]);
  EXPECT_EQ(layerState.feedbackLayer[2], DecayCurve[30])
      << "not the value cell 0 took in this pass";
  EXPECT_EQ(layerState.frameImage[0], DecayCurve[63]) << "cell 0 is pixels 0, 1";
  EXPECT_EQ(layerState.frameImage[2], DecayCurve[30]) << "cell 1 is pixels 2, 3";
}

// The index 15,999 is stored low byte first; every cell reads the sum at the last cell, 63, and
// decays it to 52 only if the two bytes are joined that way.
TEST(ComposeFeedback, DisplacementIsLittleEndianAndReachesTheLastCell) {
  ShowFixture f;
  setDisplacement(f, [](int) { return 15999; });
  layerState.feedbackLayer[15999] = 63;
  composeFeedback();
  for (int i = 0; i < LayerCells; ++i) ASSERT_EQ(layerState.feedbackLayer[i], 52) << i;
}

// Both steps cell by cell, on random layers (the sums wrap as bytes before
// the clamp) and a random displacement map, over several frames so that
// each frame starts from the last one's result.
TEST(ComposeFeedback, RandomLayersAndMapFollowBothSteps) {
  // The decay curve as the show's table lists it.
  static constexpr uint8_t Decay[64] = {
      0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12,  //
      13, 14, 15, 16, 17, 18, 18, 19, 20, 21, 22, 23, 23, 24, 25, 26,  //
      27, 27, 28, 29, 30, 31, 32, 33, 33, 34, 35, 36, 37, 38, 38, 39,  //
      40, 41, 42, 43, 43, 44, 45, 46, 47, 48, 48, 49, 50, 51, 52, 52};
  ShowFixture f;
  // A fixed seed keeps the random layers and the map the same on every run.
  std::mt19937 rng(99);
  setDisplacement(f, [&rng](int) { return static_cast<int>(rng() % 16000); });
  const uint8_t* map = f.resource(0);
  // The feedback layer starts with whole bytes, not only 0..63, so the first frame's sums can pass
  // 255 and wrap before the clamp.
  for (int i = 0; i < LayerCells; ++i) layerState.feedbackLayer[i] = static_cast<uint8_t>(rng());
  for (int frame = 0; frame < 3; ++frame) {
    for (int i = 0; i < LayerCells; ++i) layerState.drawLayer[i] = static_cast<uint8_t>(rng());
    std::vector<int> sums(LayerCells);
    for (int i = 0; i < LayerCells; ++i)
      sums[i] = std::min((layerState.feedbackLayer[i] + layerState.drawLayer[i]) & 255, 63);
    composeFeedback();
    for (int i = 0; i < LayerCells; ++i) {
      const int r = i / 160, c = i % 160;
      // The expected value is the decayed sum at the cell the map entry names, with the entry's
      // two bytes joined low byte first.
      const int v = Decay[sums[map[2 * i] | map[2 * i + 1] << 8]];
      ASSERT_EQ(layerState.mixLayer[i], sums[i]) << "frame " << frame << " cell " << i;
      ASSERT_EQ(layerState.feedbackLayer[i], v) << "frame " << frame << " cell " << i;
      // The four image pixels of the cell's 2x2 block.
      for (int p : {2 * r * 320 + 2 * c, 2 * r * 320 + 2 * c + 1, (2 * r + 1) * 320 + 2 * c,
                    (2 * r + 1) * 320 + 2 * c + 1}) {
        ASSERT_EQ(layerState.frameImage[p], v) << "frame " << frame << " pixel " << p;
      }
    }
  }
}

// Halving drops the remainder, so 63 runs 31, 15, 7, 3, 1, 0; quartering takes 63 to 15 and then
// 15 to 3.
TEST(Dimming, HalveQuarterAndOverlayShift) {
  ShowFixture f;
  layerState.drawLayer[3] = 63;
  std::vector<int> halves;
  for (int i = 0; i < 6; ++i) {
    halveDrawLayer();
    halves.push_back(layerState.drawLayer[3]);
  }
  EXPECT_EQ(halves, (std::vector<int>{31, 15, 7, 3, 1, 0}));
  layerState.drawLayer[15999] = 63;
  quarterDrawLayer();
  EXPECT_EQ(layerState.drawLayer[15999], 15);
  quarterDrawLayer();
  EXPECT_EQ(layerState.drawLayer[15999], 3);
  for (int p = 0; p < 64; ++p) layerState.overlayImage[p] = static_cast<uint8_t>(0xC0 + p);
  layerState.overlayImage[63999] = 0xFF;
  // The expected overlay values equal each byte shifted right by five: 0xC0 to 0xDF give 6, and
  // 0xE0 to 0xFF give 7.
  dimOverlayImage();
  for (int p = 0; p < 64; ++p) EXPECT_EQ(layerState.overlayImage[p], p < 32 ? 6 : 7);
  EXPECT_EQ(layerState.overlayImage[63999], 7);
}

// presentWithBase adds 0xC0 to each pixel on its way to video memory and keeps the low byte, so 52
// becomes 0xF4 and 0x84 + 0xC0 = 0x144 becomes 0x44, while frameImage still holds 52.
TEST(Present, WithBaseAddsC0ModuloAndLeavesTheImage) {
  ShowFixture f;
  platform::setVideoMode(0x13);
  layerState.frameImage[0] = 0;
  layerState.frameImage[1] = 52;
  layerState.frameImage[63999] = 0x84;
  presentWithBase();
  const uint8_t* screen = f.t.machine.vga.videoMemory();
  EXPECT_EQ(screen[0], 0xC0);
  EXPECT_EQ(screen[1], 0xF4);
  EXPECT_EQ(screen[63999], 0x44);
  EXPECT_EQ(layerState.frameImage[1], 52);
}

TEST(Present, ImageCopiesAllPixels) {
  ShowFixture f;
  platform::setVideoMode(0x13);
  // Multiplying by 7 and keeping the low byte gives neighbouring pixels different values, so a
  // shifted or partial copy fails the comparison.
  for (int p = 0; p < ImagePixels; ++p) layerState.overlayImage[p] = static_cast<uint8_t>(p * 7);
  presentImage(layerState.overlayImage);
  EXPECT_EQ(std::memcmp(f.t.machine.vga.videoMemory(), layerState.overlayImage, ImagePixels), 0);
}

TEST(ImageBuffers, ClearedAndOverlayRowsPointAtRows) {
  ShowFixture f;
  std::memset(layerState.drawLayer, 9, LayerCells);
  std::memset(layerState.overlayImage, 9, ImagePixels);
  // OverlayRows holds one pointer for each of the 200 image rows, set 320 bytes apart inside
  // overlayImage.
  clearImageBuffers();
  EXPECT_EQ(layerState.drawLayer[15999], 0);
  EXPECT_EQ(layerState.overlayImage[63999], 0);
  for (int y = 0; y < 200; ++y)
    EXPECT_EQ(resourceState.OverlayRows[y], layerState.overlayImage + 320 * y);
}

}  // namespace
