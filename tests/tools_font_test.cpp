// The generated font and the texts laid out with it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/font.h"
#include "data/texts.h"

namespace {

struct Glyph {
  int width, height;
  const uint8_t* pixels;
};

// Looks up the record's offset in FontDirectory, which is indexed from FontFirstCode, and reads
// the width and height as little-endian 16-bit values; the pixels start 4 bytes in. For example,
// header bytes 0A 00 14 00 give a glyph 10 wide and 20 tall. The code must lie in
// FontFirstCode..FontLastCode, since nothing checks the index.
Glyph glyph(int code) {
  const uint32_t at = data::FontDirectory[code - data::FontFirstCode];
  const uint8_t* r = data::FontBlock + at;
  return {r[0] | r[1] << 8, r[2] | r[3] << 8, r + 4};
}

// Exactly the listed codes must be empty (0x0), and every other code in the font's range must be
// 7..29 columns wide and 9..27 rows tall.
TEST(ToolsFont, BlankSlotsAreTheFontsOwnWithTheTitlesCapitalT) {
  // The show's blank codes, but for 84: the title "ZOLM   Tuvrik" needs a T.
  const std::set<int> blank = {15, 17, 18,  19,  20,  22,  23,  24,  25,  26,  27,
                               28, 29, 30,  31,  32,  36,  43,  64,  91,  92,  93,
                               94, 95, 124, 126, 127, 128, 129, 135, 144, 145, 146};
  for (int code = data::FontFirstCode; code <= data::FontLastCode; ++code) {
    const Glyph g = glyph(code);
    if (blank.count(code)) {
      EXPECT_EQ(g.width, 0) << "code " << code;
      EXPECT_EQ(g.height, 0) << "code " << code;
    } else {
      EXPECT_GE(g.width, 7) << "code " << code;
      EXPECT_LE(g.width, 29) << "code " << code;
      EXPECT_GE(g.height, 9) << "code " << code;
      EXPECT_LE(g.height, 27) << "code " << code;
    }
  }
}

// The directory must match a running sum of 4 header bytes plus width*height pixels per record, so
// records sit back to back with no gaps. The final sum must equal FontBlockBytes, which rules out
// trailing bytes.
TEST(ToolsFont, RecordsFollowEachOtherAndHoldFourBitCoverage) {
  uint32_t at = 0;
  for (int code = data::FontFirstCode; code <= data::FontLastCode; ++code) {
    ASSERT_EQ(data::FontDirectory[code - data::FontFirstCode], at) << "code " << code;
    const Glyph g = glyph(code);
    // Each pixel is a 4-bit coverage level; ASSERT stops at the first value above 15 so the loop
    // does not flood the log.
    for (int i = 0; i < g.width * g.height; ++i) ASSERT_LE(g.pixels[i], 15) << "code " << code;
    at += 4 + g.width * g.height;
  }
  EXPECT_EQ(at, data::FontBlockBytes);
}

// Q and J are left out of the 20-row check; the descenders listed must be taller than a capital
// but no taller than 27 rows.
TEST(ToolsFont, CapitalsAreTwentyRowsAndDescendersReachLower) {
  for (int code = 'A'; code <= 'Z'; ++code) {
    if (code == '@' || code == 'Q' || code == 'J') continue;
    EXPECT_EQ(glyph(code).height, 20) << static_cast<char>(code);
  }
  for (char c : std::string("gjpqy")) {
    EXPECT_GT(glyph(c).height, 20) << c;
    EXPECT_LE(glyph(c).height, 27) << c;
  }
  // These three codes above 127 must have drawn glyphs, not empty slots.
  for (int code : {0x84, 0x8E, 0x94}) EXPECT_GT(glyph(code).width, 0) << "code " << code;
}

// Lays a text out as the show does and returns the rightmost column and the
// lowest row it touches (one past), from a pen starting at column 2.
struct Extent {
  // right and bottom are one past the furthest column and row drawn. badCharacter keeps only the
  // last offending character and stays empty when all are drawable.
  int right = 0, bottom = 0;
  std::string badCharacter;
};

// Code 13 moves down one lineHeight, and a second 13 right after it adds gap more. For example,
// "A\r\rB" with lineHeight 20 and gap 5 puts B's line top at 25. Codes outside the font are
// recorded as their decimal number. Empty glyphs advance the pen by 8 without touching the extent,
// and only a space may be empty.
Extent layout(const char* text, int lineHeight, int gap, int top = 0, int left = 2) {
  Extent e;
  int lineTop = top;
  int pen = left;
  for (const char* p = text; *p; ++p) {
    const int c = static_cast<uint8_t>(*p);
    if (c == 13) {
      lineTop += lineHeight;
      if (p[1] == 13) {
        ++p;
        lineTop += gap;
      }
      pen = left;
      continue;
    }
    if (c < data::FontFirstCode || c > data::FontLastCode) {
      e.badCharacter = std::to_string(c);
      continue;
    }
    const Glyph g = glyph(c);
    if (g.width == 0) {
      if (c != ' ') e.badCharacter = std::string(1, static_cast<char>(c));
      pen += 8;
      continue;
    }
    pen += g.width;
    // The pen has already moved past the glyph, so right is one past its last column.
    e.right = std::max(e.right, pen);
    e.bottom = std::max(e.bottom, lineTop + g.height);
  }
  return e;
}

TEST(ToolsFont, EveryTextFitsItsImage) {
  std::vector<std::pair<std::string, const char*>> texts = {
      {"title 0", data::TitleTexts[0]},         {"title 1", data::TitleTexts[1]},
      {"title 2", data::TitleTexts[2]},         {"roto anim 0", data::RotoAnimText0Text},
      {"roto anim 1", data::RotoAnimText1Text}, {"roto anim 2", data::RotoAnimText2Text},
      {"roto anim 3", data::RotoAnimText3Text}, {"roto gear", data::RotoGearText},
      {"picture anim", data::PictureAnimText},  {"animation", data::AnimationTextText},
      {"roto map 0", data::RotoMapText0Text},   {"roto map 1", data::RotoMapText1Text},
      {"roto 0", data::RotoText0Text},          {"roto 1", data::RotoText1Text},
      {"roto B0", data::RotoTextB0Text},        {"roto B1", data::RotoTextB1Text},
      {"roto B2", data::RotoTextB2Text},        {"roto B3", data::RotoTextB3Text}};
  for (int i = 0; i < 5; ++i)
    texts.push_back({"sequence " + std::to_string(i), data::SequenceTexts[i]});
  for (const auto& [name, text] : texts) {
    // Lines are 20 rows apart with 5 more for a blank line, and must fit the 320x200 screen.
    const Extent e = layout(text, 20, 5);
    EXPECT_LE(e.right, 320) << name;
    EXPECT_LE(e.bottom, 200) << name;
    EXPECT_EQ(e.badCharacter, "") << name << " uses a character the font lacks";
  }
  // Flashed words are drawn 80 rows down, pen at column 52.
  for (int w = 0; w < data::WordCount; ++w) {
    // Each word starts at row 80 with the pen at column 52, so it has 120 rows and 268 columns
    // before the screen edge.
    const Extent e = layout(data::WordTable[w], 20, 5, 80, 52);
    EXPECT_LE(e.right, 320) << "word " << w;
    EXPECT_LE(e.bottom, 200) << "word " << w;
    EXPECT_EQ(e.badCharacter, "") << "word " << w;
  }
  // The title's texture text goes into the 256x256 texture with 25-row lines.
  const Extent t = layout(data::TextureText, 25, 5);
  // The texture text must fit 256x256 with 25-row lines.
  EXPECT_LE(t.right, 256);
  EXPECT_LE(t.bottom, 256);
  const Extent title = layout(data::TitleTexts[0], 20, 5);
  // If every character were an empty slot, right would stay 0. Requiring more than 74 (2 + 6*8 +
  // 3*8) makes the title draw real glyphs.
  EXPECT_GT(title.right, 2 + 6 * 8 + 3 * 8) << "the title draws no glyphs";
}

}  // namespace
