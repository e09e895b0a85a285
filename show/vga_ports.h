#pragma once
// VGA ports and memory as the show addresses them.

#include <array>
#include <cstdint>

namespace show {

inline constexpr uint16_t DacPixelMask = 0x3C6;
inline constexpr uint16_t DacReadIndex = 0x3C7;
inline constexpr uint16_t DacWriteIndex = 0x3C8;
inline constexpr uint16_t DacData = 0x3C9;
inline constexpr uint16_t InputStatus = 0x3DA;
inline constexpr uint8_t InputStatusRetrace = 0x08;

inline constexpr uint32_t VideoMemoryAddress = 0xA0000;
inline constexpr uint32_t TextMemoryAddress = 0xB8000;

// Waits for the start of a vertical retrace: while the retrace bit is set,
// then until it is set again.
void waitRetraceStart();

// The 192 DAC components of the effect colours, entries 192..255.
using EffectColours = std::array<uint8_t, 192>;
void readEffectColours(EffectColours& colours);
// Takes 1 from every component, not below 0, and writes them to the DAC.
void dimEffectColours(EffectColours& colours);

}  // namespace show
