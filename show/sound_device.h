#pragma once
// The question at start: which sound card, on which IRQ and port. A Gravis
// Ultrasound named by the ULTRASND environment variable is taken without
// asking.

#include <array>
#include <cstdint>

namespace show {

inline constexpr std::array<uint8_t, 6> IrqChoices = {2, 3, 5, 7, 11, 15};
inline constexpr std::array<uint16_t, 6> PortChoices = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};

// The dialogue; fills soundSetup.
void selectSoundDevice();
// Looks for ULTRASND in the environment; on finding it sets the port and IRQ.
bool readUltrasnd();

// Reads one number from the environment string at `cursor`: skips to the
// first digit 0..9, then takes digits in `base` (only 0..9 count, also in
// base 16) up to and including the first non-digit. Never reads past `end`;
// at the end of the environment the number is whatever was read so far.
uint32_t parseEnvNumber(const uint8_t*& cursor, const uint8_t* end, uint32_t base);

}  // namespace show
