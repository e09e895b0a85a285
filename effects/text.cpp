#include "effects/text.h"

#include "data/font.h"
#include "data/texts.h"
#include "effects/layers.h"
#include "effects/resources.h"

namespace effects {

Font defaultFont() { return {data::FontDirectory.data(), data::FontBlock}; }

Font font = defaultFont();
const char* textSource = nullptr;
uint32_t wordIndex = 0;
uint8_t wordFlashPhase = 0;
uint8_t wordFlashToggle = 0;

namespace {

struct Glyph {
  int width, height;
  const uint8_t* pixels;
};

// One directory lookup per character; codes outside 15..150 count as blank.
Glyph glyphOf(uint8_t code) {
  if (code < data::FontFirstCode || code > data::FontLastCode) return {0, 0, nullptr};
  const uint8_t* record = font.block + font.directory[code - data::FontFirstCode];
  return {record[0] | (record[1] << 8), record[2] | (record[3] << 8), record + 4};
}

// Line layout. The pen is a byte offset into the destination of
// `limit` bytes; a glyph whose rectangle would reach past the end is not drawn
// (the show's texts never come near it).
template <typename Blit>
void layOut(const char* text, uint32_t penStart, uint32_t stride, uint32_t lineRows,
            uint32_t limit, Blit blit) {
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
    const uint32_t end = pen + static_cast<uint32_t>(g.height - 1) * stride +
                         static_cast<uint32_t>(g.width);
    if (g.height > 0 && end <= limit) blit(g, pen);
    pen += static_cast<uint32_t>(g.width);
  }
}

void blitOnImage(const Glyph& g, uint8_t* pen) {
  const uint8_t* src = g.pixels;
  for (int y = 0; y < g.height; ++y, pen += ImageWidth, src += g.width) {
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
  const char* text = textSource;  // taken once
  if (!text) return;
  layOut(text, offset + 2, ImageWidth, TextLineRows, ImagePixels,
         [image](const Glyph& g, uint32_t pen) { blitOnImage(g, image + pen); });
}

void drawTextToTexture() {
  const char* text = textSource;
  uint8_t* texture = textTexture;
  if (!text || !texture) return;
  layOut(text, 2, 256, TextTextureLineRows, TextTextureBytes,
         [texture](const Glyph& g, uint32_t pen) { blitInTexture(g, texture + pen); });
}

void drawWordFlash(uint8_t* image) {
  wordFlashPhase = static_cast<uint8_t>(wordFlashPhase + 0x40);
  if (static_cast<int8_t>(wordFlashPhase) >= 0) return;
  wordFlashToggle ^= 0x32;
  if (wordFlashToggle == 0x32 && ++wordIndex == data::WordCount) wordIndex = 0;
  textSource = data::WordTable[wordIndex];
  drawText(image, 80 * ImageWidth + 50);
}

}  // namespace effects
