// Reading console fonts into the VGA's character ROM: both PSF versions, the
// Unicode map that puts the glyphs in code page 437 order, and damaged files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "tools/psf_font.h"

namespace {

// Glyph g is marked by its number in its first row and 0x81 in its last.
void addGlyphs(std::vector<uint8_t>& file, int count, int height) {
  for (int g = 0; g < count; ++g) {
    for (int row = 0; row < height; ++row) {
      file.push_back(row == 0 ? static_cast<uint8_t>(g) : row == height - 1 ? 0x81 : 0);
    }
  }
}

// Glyph g stands for code page 437's code 255 - g: the map reverses the
// order, so only a reader that follows it gets the codes right.
int codeOfGlyph(int g) {
  return 255 - g;
}

// A PSF1 font of 256 8x16 glyphs with a Unicode map; `skipCode` leaves that
// code out of the map.
std::vector<uint8_t> psf1Font(int skipCode = -1) {
  std::vector<uint8_t> file = {0x36, 0x04, 0x02 /* has a map */, 16};
  addGlyphs(file, 256, 16);
  auto u16 = [&file](uint16_t v) {
    file.push_back(static_cast<uint8_t>(v));
    file.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (int g = 0; g < 256; ++g) {
    const int code = codeOfGlyph(g);
    if (code != skipCode) u16(platform::CodePage437[code]);
    if (code == 'A') {
      u16(0xFFFE);  // a sequence (A with a combining ring) is not a single character
      u16('A');
      u16(0x030A);
    }
    u16(0xFFFF);
  }
  return file;
}

void appendUtf8(std::vector<uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
  }
}

void put32(std::vector<uint8_t>& file, uint32_t v) {
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> 8 * i));
}

// A PSF2 font of 300 glyphs, `width` x `height`, with a UTF-8 Unicode map.
std::vector<uint8_t> psf2Font(uint32_t width = 8, uint32_t height = 16) {
  std::vector<uint8_t> file = {0x72, 0xB5, 0x4A, 0x86};
  const uint32_t count = 300;
  const uint32_t bytesPerRow = (width + 7) / 8;
  put32(file, 0);
  put32(file, 32);
  put32(file, 1);  // has a map
  put32(file, count);
  put32(file, bytesPerRow * height);
  put32(file, height);
  put32(file, width);
  const uint32_t glyphBytes = bytesPerRow * height;
  file.resize(32 + count * glyphBytes, 0);
  for (uint32_t g = 0; g < count; ++g) {
    file[32 + g * glyphBytes] = static_cast<uint8_t>(g);
    file[32 + g * glyphBytes + glyphBytes - 1] = 0x81;
  }
  for (uint32_t g = 0; g < count; ++g) {
    if (g < 256) appendUtf8(file, platform::CodePage437[codeOfGlyph(static_cast<int>(g))]);
    if (g == 260) {
      file.push_back(0xFE);  // a sequence only
      appendUtf8(file, 'x');
    }
    file.push_back(0xFF);
  }
  return file;
}

TEST(PsfFont, BothVersionsGiveCodePage437InCodeOrderThroughTheMap) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int glyphCount;
  } cases[] = {{"PSF1", psf1Font(), 256}, {"PSF2", psf2Font(), 300}};
  for (const Case& c : cases) {
    tools::PsfFont font;
    std::string error;
    ASSERT_TRUE(tools::parsePsf(c.file, font, error)) << c.name << ": " << error;
    EXPECT_EQ(font.width, 8) << c.name;
    EXPECT_EQ(font.height, 16) << c.name;
    EXPECT_EQ(font.glyphCount, c.glyphCount) << c.name;
    tools::Cp437Glyphs glyphs;
    ASSERT_TRUE(tools::pickCp437Glyphs(font, glyphs, error)) << c.name << ": " << error;
    for (int code = 1; code < 256; ++code) {
      ASSERT_EQ(glyphs[code][0], 255 - code) << c.name << ", code " << code;
      ASSERT_EQ(glyphs[code][15], 0x81) << c.name << ", code " << code;
    }
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(glyphs[0][row], 0) << c.name << ": code 0 is the empty cell";
    }
  }
}

TEST(PsfFont, WithoutAMapGlyphsAreTakenByPosition) {
  std::vector<uint8_t> file = {0x36, 0x04, 0x00, 16};
  addGlyphs(file, 256, 16);
  tools::PsfFont font;
  tools::Cp437Glyphs glyphs;
  std::string error;
  ASSERT_TRUE(tools::parsePsf(file, font, error)) << error;
  EXPECT_TRUE(font.unicode.empty());
  ASSERT_TRUE(tools::pickCp437Glyphs(font, glyphs, error)) << error;
  EXPECT_EQ(glyphs[0x41][0], 0x41);
  EXPECT_EQ(glyphs[0xDB][0], 0xDB);
}

TEST(PsfFont, FontsThatCannotServeAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string error;
  } cases[] = {
      {"a character missing from the map", psf1Font(0xDB), "no glyph for code DBh (U+2588)"},
      {"8x14 glyphs", psf2Font(8, 14), "the VGA's text mode needs 8x16"},
      {"9 dots wide", psf2Font(9, 16), "the VGA's text mode needs 8x16"},
  };
  for (const Case& c : cases) {
    tools::PsfFont font;
    tools::Cp437Glyphs glyphs;
    std::string error;
    ASSERT_TRUE(tools::parsePsf(c.file, font, error)) << c.name << ": " << error;
    EXPECT_FALSE(tools::pickCp437Glyphs(font, glyphs, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PsfFont, DamagedFilesAreRefusedNeverReadPastTheirEnd) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"PSF1", psf1Font()}, {"PSF2", psf2Font()}};
  for (const Case& c : cases) {
    // Every shorter length: the header, the glyphs or the map cut off.
    for (size_t length = 0; length < c.file.size(); ++length) {
      const std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + length);
      tools::PsfFont font;
      std::string error;
      ASSERT_FALSE(tools::parsePsf(cut, font, error)) << c.name << " cut to " << length;
      ASSERT_FALSE(error.empty()) << c.name << " cut to " << length;
    }
  }
  struct Header {
    const char* name;
    size_t offset;
    uint32_t value;
  } headers[] = {
      {"header size past the end", 8, 0x7FFFFFFF},
      {"header size below 32", 8, 4},
      {"glyph count 0", 16, 0},
      {"a huge glyph count", 16, 0xFFFFFFFF},
      {"glyph bytes that do not match", 20, 17},
      {"a huge height", 24, 0xFFFFFFF0},
      {"width 0", 28, 0},
  };
  for (const Header& h : headers) {
    std::vector<uint8_t> file = psf2Font();
    for (int i = 0; i < 4; ++i) file[h.offset + i] = static_cast<uint8_t>(h.value >> 8 * i);
    tools::PsfFont font;
    std::string error;
    EXPECT_FALSE(tools::parsePsf(file, font, error)) << h.name;
  }
  std::vector<uint8_t> badUtf8 = psf2Font();
  badUtf8[32 + 300 * 16] = 0xC3;      // a lead byte...
  badUtf8[32 + 300 * 16 + 1] = 0x41;  // ...without its continuation
  tools::PsfFont font;
  std::string error;
  EXPECT_FALSE(tools::parsePsf(badUtf8, font, error));
  EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
  EXPECT_FALSE(tools::parsePsf(std::vector<uint8_t>{'B', 'M', 0, 0}, font, error));
  EXPECT_EQ(error, "not a PSF font");
}

}  // namespace
