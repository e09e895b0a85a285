#pragma once
// The show's proportional, anti-aliased font: one slot per character code
// 15..150. The directory holds each slot's offset into the block, where the
// records (width and height as 16-bit values, then width * height coverage
// bytes 0..15, row by row) follow each other without gaps. A blank slot is a
// record of width 0 and height 0.

#include <array>
#include <cstdint>

namespace data {

inline constexpr int FontFirstCode = 15;
inline constexpr int FontLastCode = 150;
inline constexpr int FontSlots = FontLastCode - FontFirstCode + 1;

extern const std::array<uint32_t, FontSlots> FontDirectory;
extern const uint8_t FontBlock[];
extern const uint32_t FontBlockBytes;

}  // namespace data
