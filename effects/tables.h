#pragma once
// Fixed tables of the effects (generated: tools/effects_tables.py).

#include <array>
#include <cstdint>

namespace effects {

// 2048 * sin and cos of 2 * pi * i / 256, rounded.
extern const std::array<int32_t, 256> SineTable;
extern const std::array<int32_t, 256> CosineTable;
// 127 * |sin(2 * pi * i / 256)|, rounded: a rectified sine.
extern const std::array<uint8_t, 256> WaveTable;
// Our own random bytes and noise row shades.
extern const std::array<uint8_t, 256> RandomBytes;
extern const std::array<uint8_t, 1000> NoiseRowShade;

}  // namespace effects
