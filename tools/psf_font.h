#pragma once
// Linux console fonts (PSF versions 1 and 2, as Debian's console font
// packages ship them) read into glyph bitmaps with their Unicode map, and the
// 256 glyphs of code page 437 picked from them in order.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct PsfFont {
  int width = 0;   // dots per glyph row
  int height = 0;  // rows per glyph
  int glyphCount = 0;
  int bytesPerRow = 0;
  std::vector<uint8_t> bitmaps;  // glyphCount * height rows, the leftmost dot in bit 7
  // The single characters each glyph stands for (sequences are left out);
  // empty when the font has no Unicode map.
  std::vector<std::vector<char32_t>> unicode;

  const uint8_t* glyph(int index) const {
    return bitmaps.data() + static_cast<size_t>(index) * height * bytesPerRow;
  }
};

// Reads a whole (uncompressed) font file; false with `error` set for a file
// that is not a PSF font or is cut short.
bool parsePsf(std::span<const uint8_t> file, PsfFont& font, std::string& error);

// One 8x16 glyph per character code, 16 rows with the leftmost dot in bit 7.
using Cp437Glyphs = std::array<std::array<uint8_t, 16>, 256>;

// The glyphs of code page 437 in code order, found through the font's Unicode
// map (or by position in a font without one). Code 0 is the VGA's empty cell.
// False with `error` naming the first code the font lacks, or when the font
// is not 8 dots wide and 16 rows tall.
bool pickCp437Glyphs(const PsfFont& font, Cp437Glyphs& glyphs, std::string& error);

}  // namespace tools
