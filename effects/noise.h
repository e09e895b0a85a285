#pragma once
// The noise window's position, moved on every tick.

#include <cstdint>

namespace effects {

// Byte offset of the noise window inside the noise frames: 0, 3100, ...,
// 254,200 and over again.
extern uint32_t noiseOffset;
inline constexpr uint32_t NoiseOffsetStep = 3100;
inline constexpr uint32_t NoiseOffsetLimit = 256000;

}  // namespace effects
