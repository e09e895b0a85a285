#pragma once
// The VGA's character ROM as text mode uses it: 256 glyphs of 8x16 dots in
// code page 437 order, one byte a row with the leftmost dot in bit 7. The
// glyphs are the Linux console's default 8x16 font (Debian's console-data,
// GPL 2), which draws the IBM PC's VGA characters; tools/vga_font_generator
// writes vga_font.cpp from it.

#include <array>
#include <cstdint>

namespace platform {

extern const std::array<std::array<uint8_t, 16>, 256> VgaFont;

}  // namespace platform
