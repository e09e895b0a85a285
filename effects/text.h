#pragma once
// Text with the show's proportional font: on 320-wide images, into
// textTexture, and the word flash.

#include <cstdint>

namespace effects {

// Where the glyphs are looked up: a directory of 136 offsets (slot k at entry
// k - 15) into a block of records (width, height as 16-bit little-endian
// values, then width * height coverage bytes). Defaults to data::FontDirectory
// and data::FontBlock; tests point it at a font of their own.
struct Font {
  const uint32_t* directory;
  const uint8_t* block;
};
Font defaultFont();

inline constexpr int TextLineRows = 20;         // drawText: L
inline constexpr int TextTextureLineRows = 25;  // drawTextToTexture: L
inline constexpr int TextPairGap = 5;           // P, both
inline constexpr uint8_t TextPaletteBase = 0x80;
inline constexpr uint8_t BlankAdvance = 8;

struct TextState {
  Font font = defaultFont();
  // The text the next drawText or drawTextToTexture draws.
  const char* textSource = nullptr;
  // The word flash's state, never reset during the show.
  uint32_t wordIndex = 0;
  uint8_t wordFlashPhase = 0;
  uint8_t wordFlashToggle = 0;
};
extern TextState textState;

// Draws one glyph with its top-left byte at `pen` (row stride 320 or 256) and
// returns the advance: its width, or 8 for a blank slot.
int blitGlyph(uint8_t code, uint8_t* pen);
int blitGlyphToTexture(uint8_t code, uint8_t* pen);

// Draws textSource onto the 320 x 200 image `image`, the pen starting at byte
// offset + 2. Glyph pixels of coverage p become 0x80 + 4p; 0 leaves the pixel.
void drawText(uint8_t* image, uint32_t offset = 0);
// Draws textSource into textTexture, the pen starting at byte 2; glyph pixels
// become 4p, coverage 0 included.
void drawTextToTexture();
// One beat of the word flash onto the 320 x 200 image `image`.
void drawWordFlash(uint8_t* image);

}  // namespace effects
