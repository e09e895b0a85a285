// The line layout, the glyph blitters and the word flash, with a
// tiny font of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "data/font.h"
#include "data/texts.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "effects/text.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// 'A': 3 x 2 {15, 0, 7 / 1, 2, 3}; 'B': 2 x 1 {5, 5}; 'Z': 1 x 1 {15};
// 'T' (84): 2 x 1 {9, 9}; every other slot blank.
struct TinyFont {
  // Each glyph record is four header bytes (width, 0, height, 0) followed by width times height
  // coverage bytes, row by row. The directory slot for a code, indexed from data::FontFirstCode,
  // holds the record's byte offset in the block. Offset 0 is the blank record with width and
  // height 0, which every unset slot points at.
  TinyFont() {
    auto add = [this](int code, int w, int h, std::vector<uint8_t> pixels) {
      directory[code - data::FontFirstCode] = static_cast<uint32_t>(block.size());
      block.insert(block.end(), {static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0});
      block.insert(block.end(), pixels.begin(), pixels.end());
    };
    block = {0, 0, 0, 0};  // the blank record every other slot points at
    directory.assign(data::FontSlots, 0);
    add('A', 3, 2, {15, 0, 7, 1, 2, 3});
    add('B', 2, 1, {5, 5});
    add('Z', 1, 1, {15});
    add('T', 2, 1, {9, 9});
    textState.font = {directory.data(), block.data()};
  }
  std::vector<uint32_t> directory;
  std::vector<uint8_t> block;
};

// The images are row-major and 320 bytes wide, so (x, y) is at y * 320 + x.
uint8_t at(const uint8_t* image, int x, int y) {
  return image[y * 320 + x];
}

TEST(Text, DefaultFontIsTheDataFont) {
  ShowFixture f;
  EXPECT_EQ(textState.font.directory, data::FontDirectory.data());
  EXPECT_EQ(textState.font.block, data::FontBlock);
}

TEST(Text, EmptyTextDrawsNothing) {
  ShowFixture f;
  TinyFont tiny;
  // 0x11 is a byte that no glyph writes, so any pixel the blitter skips stays recognisable.
  std::memset(layerState.frameImage, 0x11, ImagePixels);
  textState.textSource = "";
  drawText(layerState.frameImage);
  for (int p = 0; p < ImagePixels; ++p) ASSERT_EQ(layerState.frameImage[p], 0x11);
}

// With no offset, text starts at column 2 of row 0. A coverage value c becomes 0x80 + 4 * c: 15
// gives 0xBC, 7 gives 0x80 + 28, 1 gives 0x84 and 3 gives 0x8C. The 0 at (3, 0) keeps the 0x11
// under it, and the pixels just outside the 3 x 2 glyph stay untouched.
TEST(Text, CoverageBecomesTextPaletteIndexAndZeroLeavesThePixel) {
  ShowFixture f;
  TinyFont tiny;
  std::memset(layerState.frameImage, 0x11, ImagePixels);
  textState.textSource = "A";
  drawText(layerState.frameImage);
  EXPECT_EQ(at(layerState.frameImage, 2, 0), 0xBC);
  EXPECT_EQ(at(layerState.frameImage, 3, 0), 0x11);
  EXPECT_EQ(at(layerState.frameImage, 4, 0), 0x80 + 28);
  EXPECT_EQ(at(layerState.frameImage, 2, 1), 0x84);
  EXPECT_EQ(at(layerState.frameImage, 4, 1), 0x8C);
  EXPECT_EQ(at(layerState.frameImage, 1, 0), 0x11);
  EXPECT_EQ(at(layerState.frameImage, 5, 0), 0x11);
  EXPECT_EQ(at(layerState.frameImage, 2, 2), 0x11);
}

// Glyphs of every width from 1 to 29 with random coverage, many pixels 0,
// over a random image: every pixel of the rectangle follows the rule, and
// nothing around it changes.
TEST(Text, EveryWidthBlitsPixelByPixel) {
  ShowFixture f;
  std::mt19937 rng(3);
  constexpr int Height = 3;
  std::vector<uint32_t> directory(data::FontSlots, 0);
  std::vector<uint8_t> block = {0, 0, 0, 0};
  // Glyph codes 33 to 61 get widths 1 to 29, all 3 rows high. Each width gets its own slot, so one
  // font covers every width.
  for (int width = 1; width <= 29; ++width) {
    directory[32 + width - data::FontFirstCode] = static_cast<uint32_t>(block.size());
    block.insert(block.end(), {static_cast<uint8_t>(width), 0, Height, 0});
    for (int p = 0; p < width * Height; ++p) {
      // About a third of the coverage bytes come out 0, so the test exercises the skipped pixels
      // inside each row.
      block.push_back(static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() % 16));
    }
  }
  textState.font = {directory.data(), block.data()};
  for (int width = 1; width <= 29; ++width) {
    std::vector<uint8_t> before(ImagePixels);
    for (uint8_t& pixel : before) pixel = static_cast<uint8_t>(rng());
    std::copy(before.begin(), before.end(), layerState.frameImage);
    // The pen sits at column 7 + width on row 11. The check window reaches 9 columns to either
    // side of the glyph and one row above and below it. For width 1 the window starts at x = -1,
    // which is the last pixel of row 10, so it still lies inside both buffers.
    const int penX = 7 + width, penY = 11;
    // blitGlyph takes a pointer to the glyph's top-left pixel and returns the advance, which is
    // the glyph's width.
    EXPECT_EQ(
        blitGlyph(static_cast<uint8_t>(32 + width), layerState.frameImage + penY * 320 + penX),
        width);
    const uint8_t* pixels = block.data() + directory[32 + width - data::FontFirstCode] + 4;
    for (int y = penY - 1; y <= penY + Height; ++y) {
      for (int x = penX - 9; x < penX + width + 9; ++x) {
        const bool inside = y >= penY && y < penY + Height && x >= penX && x < penX + width;
        const int coverage = inside ? pixels[(y - penY) * width + x - penX] : 0;
        // Inside the rectangle, nonzero coverage c gives 0x80 + 4 * c. Everywhere else, including
        // zero coverage, the random byte from before must survive.
        const int expected = coverage ? 0x80 + 4 * coverage : before[y * 320 + x];
        ASSERT_EQ(at(layerState.frameImage, x, y), expected)
            << "width " << width << " at " << x << "," << y;
      }
    }
  }
}

// In the texture, rows are 256 bytes wide and the value is just 4 * coverage, with no 0x80. Zero
// coverage writes 0 over the 0x11, unlike the image blitter. Outside the glyph the 0x11 stays.
TEST(Text, TextureGetsFourTimesCoverageAndZeroWritesZero) {
  ShowFixture f;
  TinyFont tiny;
  std::memset(resourceState.textTexture, 0x11, TextTextureBytes);
  textState.textSource = "A";
  drawTextToTexture();
  EXPECT_EQ(resourceState.textTexture[2], 60);
  EXPECT_EQ(resourceState.textTexture[3], 0);
  EXPECT_EQ(resourceState.textTexture[4], 28);
  EXPECT_EQ(resourceState.textTexture[256 + 2], 4);
  EXPECT_EQ(resourceState.textTexture[256 + 4], 12);
  EXPECT_EQ(resourceState.textTexture[1], 0x11);
  EXPECT_EQ(resourceState.textTexture[5], 0x11);
}

// Tracing the string: A at 2 advances 3 to column 5; B advances 2 to 7; the blank space slot
// advances 8 to 15; B goes to 17; blank 0x0F goes to 25; B goes to 27; blank 0x40 goes to 35,
// where Z is drawn.
TEST(Text, GlyphsAdvanceByWidthAndBlankSlotsBy8) {
  ShowFixture f;
  TinyFont tiny;
  textState.textSource =
      "AB B\x0F"
      "B\x40Z";  // A at 2, B at 5, space, B at 15, blank 15, B at 25, blank 64, Z at 35
  drawText(layerState.frameImage);
  EXPECT_EQ(at(layerState.frameImage, 5, 0), 0x80 + 20);
  EXPECT_EQ(at(layerState.frameImage, 15, 0), 0x80 + 20);
  EXPECT_EQ(at(layerState.frameImage, 25, 0), 0x80 + 20);
  EXPECT_EQ(at(layerState.frameImage, 35, 0), 0xBC);
  // Column 7 is under the space. A blank slot draws nothing, so the 0 left by the fixture's
  // clearImageBuffers remains.
  EXPECT_EQ(at(layerState.frameImage, 7, 0), 0);
  EXPECT_EQ(blitGlyph(' ', layerState.frameImage), 8);
  EXPECT_EQ(blitGlyph('A', layerState.frameImage + 1000), 3);
  // The texture blitter also advances 8 for a blank slot.
  EXPECT_EQ(blitGlyphToTexture(128, resourceState.textTexture), 8);
}

TEST(Text, WhateverTheFontHoldsForT) {
  ShowFixture f;
  TinyFont tiny;
  textState.textSource = "TZ";
  drawText(layerState.frameImage);
  // T's coverage 9 gives 0x80 + 36. Z lands at 2 + 2 = 4.
  EXPECT_EQ(at(layerState.frameImage, 2, 0), 0x80 + 36);
  EXPECT_EQ(at(layerState.frameImage, 4, 0), 0xBC) << "T advanced by its width 2";
  // Pointing T's slot back at offset 0 makes it blank, so Z moves to 2 + 8 = 10.
  tiny.directory['T' - data::FontFirstCode] = 0;  // blank again
  clearImageBuffers();
  drawText(layerState.frameImage);
  EXPECT_EQ(at(layerState.frameImage, 10, 0), 0xBC) << "a blank T advances 8";
}

// Returns the first row whose column 2 holds B's value, or -1. B's coverage is 5, which gives 20
// in the texture and 0x80 + 20 in the image. A's column-2 coverages are 15 and 1, so A cannot be
// mistaken for B.
int rowOfB(const char* text, bool texture) {
  textState.textSource = text;
  if (texture) {
    drawTextToTexture();
    for (int y = 0; y < 256; ++y) {
      if (resourceState.textTexture[y * 256 + 2] == 20) return y;
    }
  } else {
    drawText(layerState.frameImage);
    for (int y = 0; y < 200; ++y) {
      if (at(layerState.frameImage, 2, y) == 0x80 + 20) return y;
    }
  }
  return -1;
}

// In the image, a lone carriage return moves down 20 rows and a pair moves down 25. Three returns
// give 20 + 25 = 45, six give 3 * 25 = 75, and five give 2 * 25 + 20 = 70. In the texture, a lone
// return moves 25 rows and a pair moves 30, so three returns give 25 + 30 = 55.
TEST(Text, CarriageReturnsAreTakenInPairs) {
  ShowFixture f;
  TinyFont tiny;
  EXPECT_EQ(rowOfB("A\rB", false), 20);
  clearImageBuffers();
  EXPECT_EQ(rowOfB("A\r\rB", false), 25);
  clearImageBuffers();
  EXPECT_EQ(rowOfB("A\r\r\rB", false), 45);
  clearImageBuffers();
  EXPECT_EQ(rowOfB("\r\r\r\r\r\rB", false), 75);
  clearImageBuffers();
  EXPECT_EQ(rowOfB("\r\r\r\r\rB", false), 70);
  std::memset(resourceState.textTexture, 0, TextTextureBytes);
  EXPECT_EQ(rowOfB("A\rB", true), 25);
  std::memset(resourceState.textTexture, 0, TextTextureBytes);
  EXPECT_EQ(rowOfB("A\r\rB", true), 30);
  std::memset(resourceState.textTexture, 0, TextTextureBytes);
  EXPECT_EQ(rowOfB("A\r\r\rB", true), 55);
}

TEST(Text, DrawTextStartsAtTheGivenOffsetPlusTwo) {
  ShowFixture f;
  TinyFont tiny;
  textState.textSource = "Z";
  // Offset 10 * 320 + 30 plus the usual 2 columns puts Z at column 32 of row 10.
  drawText(layerState.overlayImage, 10 * 320 + 30);
  EXPECT_EQ(at(layerState.overlayImage, 32, 10), 0xBC);
}

// Which WordTable entry a call of drawWordFlash drew, or -1.
int flashOnce(uint8_t* image) {
  // Clearing textSource first means a call that draws nothing leaves it null. A call that draws
  // sets textSource to its WordTable entry, and the entry number is that pointer's distance from
  // entry 0 divided by WordBytes.
  textState.textSource = nullptr;
  drawWordFlash(image);
  if (!textState.textSource) return -1;
  return static_cast<int>((textState.textSource - data::WordTable[0]) / data::WordBytes);
}

// The rhythm repeats every four calls: one idle call, then entry k on calls 4k - 2 and 4k - 1,
// then idle again. Entry 75 falls on calls 298 and 299 (index 297). Where entry 76 would fall, on
// calls 302 and 303, entry 0 is drawn instead.
TEST(WordFlash, RhythmStartsAtEntryOneAndReachesEntryZeroOnCall302) {
  ShowFixture f;
  TinyFont tiny;
  std::vector<int> drawn;
  for (int call = 1; call <= 304; ++call) drawn.push_back(flashOnce(layerState.frameImage));
  EXPECT_EQ(drawn[0], -1);
  EXPECT_EQ(drawn[1], 1);
  EXPECT_EQ(drawn[2], 1);
  EXPECT_EQ(drawn[3], -1);
  EXPECT_EQ(drawn[4], -1);
  EXPECT_EQ(drawn[5], 2);
  EXPECT_EQ(drawn[6], 2);
  EXPECT_EQ(drawn[7], -1);
  EXPECT_EQ(drawn[301 - 4], 75);
  EXPECT_EQ(drawn[301], 0) << "call 302";
  EXPECT_EQ(drawn[302], 0) << "call 303";
  EXPECT_EQ(drawn[303], -1);
  // Entry 0 must not appear anywhere in the first 300 calls.
  for (int call = 0; call < 300; ++call) {
    if (drawn[call] == 0) ADD_FAILURE() << "entry 0 before call 302, at " << call + 1;
  }
}

TEST(WordFlash, DrawsTheWordAtRow80Column52) {
  ShowFixture f;
  TinyFont tiny;
  // The first call of the rhythm draws nothing, so the second call draws entry 1.
  flashOnce(layerState.overlayImage);
  EXPECT_EQ(flashOnce(layerState.overlayImage), 1);
  // Entry 1 is "      ZOLM": six blanks, then Z.
  EXPECT_EQ(at(layerState.overlayImage, 52 + 6 * 8, 80), 0xBC);
  // Row 79 is still 0, so row 80 is the word's top row.
  EXPECT_EQ(at(layerState.overlayImage, 52 + 6 * 8, 79), 0);
}

}  // namespace
