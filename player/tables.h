#pragma once

#include <array>
#include <cstdint>

namespace player {

// Periods of the twelve semitones of octave 4 for a C2SPD of 8363 (C .. B).
inline constexpr std::array<uint32_t, 12> PeriodTable = {1712, 1616, 1524, 1440, 1356, 1280,
                                                         1208, 1140, 1076, 1016, 960,  907};

// 128 * sin(2*pi*i/64), rounded and limited to a signed byte.
inline constexpr std::array<int8_t, 64> VibratoSineTable = {
    0,    13,   25,   37,   49,   60,   71,   81,  91,  99,  106,  113,  118,  122,  126,  127,
    127,  127,  126,  122,  118,  113,  106,  99,  91,  81,  71,   60,   49,   37,   25,   13,
    0,    -13,  -25,  -37,  -49,  -60,  -71,  -81, -91, -99, -106, -113, -118, -122, -126, -127,
    -128, -127, -126, -122, -118, -113, -106, -99, -91, -81, -71,  -60,  -49,  -37,  -25,  -13};

// 65536 * 2^(-n/12): multiplying a period by entry n and shifting right by 16
// raises the note by n semitones. Entry 0 is 65535 because 65536 does not fit
// in 16 bits, so a zero offset lowers the period by one.
inline constexpr std::array<uint16_t, 16> SemitoneRatioTable = {
    65535, 61858, 58386, 55109, 52016, 49097, 46341, 43740,
    41285, 38968, 36781, 34716, 32768, 30929, 29193, 27554};

// Current Volume levels of the card for effective volumes 0..64; only the
// high byte reaches the card.
inline constexpr std::array<uint16_t, 65> GusVolumeTable = {
    0x1770, 0x9C44, 0xA668, 0xAED0, 0xB250, 0xB5D0, 0xBA08, 0xBD40, 0xC050, 0xC380, 0xC598,
    0xC7A8, 0xC9C8, 0xCBD8, 0xCD68, 0xCEF0, 0xD080, 0xD1F8, 0xD300, 0xD408, 0xD4F8, 0xD5F0,
    0xD6F0, 0xD7F0, 0xD8F8, 0xD9E0, 0xDAF0, 0xDBE0, 0xDCD8, 0xDDD0, 0xDEA0, 0xDF60, 0xE028,
    0xE110, 0xE198, 0xE220, 0xE290, 0xE300, 0xE388, 0xE400, 0xE470, 0xE4E8, 0xE560, 0xE5D8,
    0xE650, 0xE6D0, 0xE748, 0xE7C8, 0xE848, 0xE8C0, 0xE948, 0xE9A8, 0xEA28, 0xEAA8, 0xEB10,
    0xEB98, 0xEBF8, 0xEC80, 0xECE8, 0xED70, 0xEDD8, 0xEE40, 0xEE88, 0xEEF8, 0xEF40};

// The silent level (entry 0), used to silence a voice.
inline constexpr uint16_t GusSilentLevel = 6000;
// The level of a note cut: very low, but not the silent level.
inline constexpr uint16_t GusCutLevel = 20000;

// Playback rate of a period of 1: 8363 Hz * 1712.
inline constexpr uint32_t PeriodClock = 14317456;

}  // namespace player
