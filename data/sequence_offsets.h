#pragma once
// Offsets of the 144 run streams of the image sequence from the start of its
// resource, the first 0; they follow from the pack as it is built.

#include <array>
#include <cstdint>

namespace data {

inline constexpr int SequenceImages = 144;
extern const std::array<uint32_t, SequenceImages> SequenceOffsets;

}  // namespace data
