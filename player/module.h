#pragma once

#include <cstdint>
#include <span>

#include "player/state.h"

namespace player {

// Little-endian reads of the module image. Bytes outside the image read as
// 0, so a damaged module yields defined values instead of reading beyond it.
uint8_t imageByte(std::span<const uint8_t> image, uint64_t offset);
uint16_t imageWord(std::span<const uint8_t> image, uint64_t offset);
uint32_t imageDword(std::span<const uint8_t> image, uint64_t offset);

// Offsets within the module header.
inline constexpr uint32_t headerOrderCount = 0x20;
inline constexpr uint32_t headerInstrumentCount = 0x22;
inline constexpr uint32_t headerSpeed = 0x31;
inline constexpr uint32_t headerTempo = 0x32;
inline constexpr uint32_t headerChannelSettings = 0x40;
inline constexpr uint32_t headerOrderList = 0x60;

// Offsets within an instrument header.
inline constexpr uint32_t instrumentSamplePointer = 0x0E;
inline constexpr uint32_t instrumentLength = 0x10;
inline constexpr uint32_t instrumentLoopStart = 0x14;
inline constexpr uint32_t instrumentLoopEnd = 0x18;
inline constexpr uint32_t instrumentVolume = 0x1C;
inline constexpr uint32_t instrumentFlags = 0x1F;
inline constexpr uint32_t instrumentC2spdField = 0x20;
inline constexpr uint32_t instrumentHeaderUsed = 0x24;

// Bytes after each sample that the outputs read as part of it.
inline constexpr uint32_t ContinuationBytes = 512;

// One instrument header as the player and the outputs use it.
struct InstrumentHeader {
  // False for an instrument beyond instrumentCount or a header that does
  // not lie inside the image; all other fields are then 0 and the sample
  // is empty.
  bool present = false;
  uint32_t headerOffset = 0;
  // sampleData points into the image (at its end when the sample's
  // parapointer lies beyond it); sampleAvailable bytes from there may be
  // read, continuation bytes included.
  const uint8_t* sampleData = nullptr;
  uint32_t sampleAvailable = 0;
  uint32_t sampleLength = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t volume = 0;
  uint8_t flags = 0;
  uint32_t c2spd = 0;
};

InstrumentHeader readInstrument(const Player& p, uint8_t instrument);

// Order-list entry at index; an index at or past orderCount, or outside the
// image, reads as the end of the list (0xFF).
uint8_t orderEntry(const Player& p, uint32_t index);

// Offset of the first row of a pattern (its packed-length word skipped).
uint32_t patternStart(const Player& p, uint8_t pattern);

// Take in the module: header values, channel settings, instrument rates,
// the loop fields of one-shot samples cleared, and the position placed at
// the first playable order entry. Fails when the module cannot be played.
bool initModule(Player& p, std::span<uint8_t> image);

}  // namespace player
