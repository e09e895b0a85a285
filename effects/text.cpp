#include "effects/text.h"

#include <cstring>

#include "data/font.h"
#include "data/texts.h"
#include "effects/layers.h"
#include "effects/resources.h"

namespace effects {

Font defaultFont() {
  return {data::FontDirectory.data(), data::FontBlock};
}

TextState textState;

namespace {

struct Glyph {
  int width, height;
  const uint8_t* pixels;
};

// One directory lookup per character; codes outside 15..150 count as blank.
Glyph glyphOf(uint8_t code) {
  if (code < data::FontFirstCode || code > data::FontLastCode) return {0, 0, nullptr};
  const uint8_t* record =
      textState.font.block + textState.font.directory[code - data::FontFirstCode];
  return {record[0] | (record[1] << 8), record[2] | (record[3] << 8), record + 4};
}

// Line layout. The pen is a byte offset into the destination of
// `limit` bytes; a glyph whose rectangle would reach past the end is not drawn
// (the show's texts never come near it).
template <typename Blit>
void layOut(const char* text, uint32_t penStart, uint32_t stride, uint32_t lineRows, uint32_t limit,
            Blit blit) {
  uint32_t lineStart = penStart;
  uint32_t pen = lineStart;
  for (const uint8_t* c = reinterpret_cast<const uint8_t*>(text); *c != 0; ++c) {
    if (*c == 13) {
      lineStart += lineRows * stride;
      if (c[1] == 13) {
        ++c;
        lineStart += TextPairGap * stride;
      }
      pen = lineStart;
      continue;
    }
    const Glyph g = glyphOf(*c);
    if (g.width == 0) {
      pen += BlankAdvance;
      continue;
    }
    const uint32_t end =
        pen + static_cast<uint32_t>(g.height - 1) * stride + static_cast<uint32_t>(g.width);
    if (g.height > 0 && end <= limit) blit(g, pen);
    pen += static_cast<uint32_t>(g.width);
  }
}

// Eight pixels of a glyph row at once, in the bytes of a 64-bit word: where
// the coverage is not 0 the pixel becomes TextPaletteBase + 4 * coverage
// (modulo 256, as one byte at a time), elsewhere it stays. No branch per
// pixel: a glyph's ragged edges would mispredict it again and again.
inline void blitEight(const uint8_t* src, uint8_t* pen) {
  constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full, High = 0x8080808080808080ull;
  constexpr uint64_t Low6 = 0x3F3F3F3F3F3F3F3Full;
  uint64_t coverage, pixels;
  std::memcpy(&coverage, src, 8);
  std::memcpy(&pixels, pen, 8);
  // The top bit of each byte says whether it is not 0; then the whole byte.
  const uint64_t inked = (((coverage & Low7) + Low7) | coverage) & High;
  const uint64_t mask = (inked >> 7) * 0xFF;
  // 4 * coverage keeps to its byte once the top two bits are gone; adding
  // 0x80 to a byte is flipping its top bit.
  static_assert(TextPaletteBase == 0x80);
  const uint64_t ink = ((coverage & Low6) << 2) ^ High;
  pixels = (pixels & ~mask) | (ink & mask);
  std::memcpy(pen, &pixels, 8);
}

void blitOnImage(const Glyph& g, uint8_t* pen) {
  const uint8_t* src = g.pixels;
  for (int y = 0; y < g.height; ++y, pen += ImageWidth, src += g.width) {
    if (g.width >= 8) {
      // The last eight may overlap the ones before: blitting a pixel twice
      // leaves what blitting it once does.
      for (int x = 0; x < g.width; x += 8) {
        const int at = x + 8 <= g.width ? x : g.width - 8;
        blitEight(src + at, pen + at);
      }
      continue;
    }
    for (int x = 0; x < g.width; ++x) {
      if (src[x] != 0) pen[x] = static_cast<uint8_t>(TextPaletteBase + (src[x] << 2));
    }
  }
}

void blitInTexture(const Glyph& g, uint8_t* pen) {
  const uint8_t* src = g.pixels;
  for (int y = 0; y < g.height; ++y, pen += 256, src += g.width) {
    for (int x = 0; x < g.width; ++x) pen[x] = static_cast<uint8_t>(src[x] << 2);
  }
}

}  // namespace

int blitGlyph(uint8_t code, uint8_t* pen) {
  const Glyph g = glyphOf(code);
  if (g.width == 0) return BlankAdvance;
  blitOnImage(g, pen);
  return g.width;
}

int blitGlyphToTexture(uint8_t code, uint8_t* pen) {
  const Glyph g = glyphOf(code);
  if (g.width == 0) return BlankAdvance;
  blitInTexture(g, pen);
  return g.width;
}

void drawText(uint8_t* image, uint32_t offset) {
  const char* text = textState.textSource;  // taken once
  if (!text) return;
  layOut(text, offset + 2, ImageWidth, TextLineRows, ImagePixels,
         [image](const Glyph& g, uint32_t pen) { blitOnImage(g, image + pen); });
}

void drawTextToTexture() {
  const char* text = textState.textSource;
  uint8_t* texture = resourceState.textTexture;
  if (!text || !texture) return;
  layOut(text, 2, 256, TextTextureLineRows, TextTextureBytes,
         [texture](const Glyph& g, uint32_t pen) { blitInTexture(g, texture + pen); });
}

void drawWordFlash(uint8_t* image) {
  textState.wordFlashPhase = static_cast<uint8_t>(textState.wordFlashPhase + 0x40);
  if (static_cast<int8_t>(textState.wordFlashPhase) >= 0) return;
  textState.wordFlashToggle ^= 0x32;
  if (textState.wordFlashToggle == 0x32 && ++textState.wordIndex == data::WordCount)
    textState.wordIndex = 0;
  textState.textSource = data::WordTable[textState.wordIndex];
  drawText(image, 80 * ImageWidth + 50);
}

}  // namespace effects
