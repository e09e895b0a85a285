#pragma once
// Real S3M files made playable by the player as it stands. The player reads
// every sample as 8-bit unsigned mono bytes followed by ContinuationBytes of
// continuation data, which is how the show's own module is written; other
// modules store signed or unsigned, 8- or 16-bit, mono or stereo samples
// packed back to back. prepareModule copies a module into an image in the
// player's layout. Every read of the file stays inside it, whatever it holds.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "player/module.h"

namespace player {

// Where a file says that it is an S3M module.
inline constexpr uint32_t headerType = 0x1D;
inline constexpr uint8_t S3mTypeByte = 16;
inline constexpr uint32_t headerSignature = 0x2C;
inline constexpr uint32_t headerPatternCount = 0x24;
inline constexpr uint32_t headerSampleFormat = 0x2A;
inline constexpr uint32_t headerPanningMarker = 0x35;
inline constexpr uint8_t PanningTablePresent = 0xFC;
inline constexpr uint32_t PanningTableBytes = 32;
inline constexpr uint32_t InstrumentHeaderBytes = 0x50;
// Sample-format word: 1 signed, 2 unsigned.
inline constexpr uint16_t SignedSamples = 1;
inline constexpr uint16_t UnsignedSamples = 2;
// Instrument flag bits besides bit 0 (loop).
inline constexpr uint8_t instrumentStereo = 0x02;
inline constexpr uint8_t instrumentSixteenBit = 0x04;
// Instrument types: 1 is a sample, 2 and above are AdLib instruments.
inline constexpr uint8_t InstrumentEmpty = 0;
inline constexpr uint8_t InstrumentSample = 1;

// True when the file carries the S3M signature "SCRM" at offset 44 and the
// type 16 at offset 29.
bool isS3mModule(std::span<const uint8_t> file);

// One instrument as the file describes it, read with bounds.
struct S3mInstrument {
  bool headerInFile = false;  // its parapointer names a whole header inside the file
  uint32_t headerOffset = 0;
  uint8_t type = InstrumentEmpty;
  std::string name;         // the 28-byte name, up to its first zero
  uint32_t dataOffset = 0;  // 24-bit parapointer x 16
  uint32_t length = 0;      // in sample frames
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t volume = 0;
  uint8_t packing = 0;
  uint8_t flags = 0;
  uint32_t c2spd = 0;
  bool isSample() const { return type == InstrumentSample; }
  bool loops() const { return (flags & 1) != 0; }
  bool stereo() const { return (flags & instrumentStereo) != 0; }
  bool sixteenBit() const { return (flags & instrumentSixteenBit) != 0; }
};

// The header counts as the file holds them.
struct S3mLayout {
  uint32_t orderCount = 0;
  uint32_t instrumentCount = 0;
  uint32_t patternCount = 0;
  uint32_t instrumentPointers = 0;  // offset of the instrument parapointers
  uint32_t patternPointers = 0;     // offset of the pattern parapointers
  uint32_t tablesEnd = 0;           // the byte after the pattern parapointers
  bool signedSamples = false;
};
S3mLayout readS3mLayout(std::span<const uint8_t> file);
S3mInstrument readS3mInstrument(std::span<const uint8_t> file, const S3mLayout& layout,
                                uint32_t index);

// The continuation data that follows a sample in the player's layout: for a
// looping sample (its loop running to the sample's end) the bytes from its
// loop start again, repeated when the loop is shorter; for a one-shot a fall
// from its last byte to 0x80 over FallBytes, then 0x80.
inline constexpr uint32_t ContinuationFallBytes = 16;
std::array<uint8_t, ContinuationBytes> continuationFor(std::span<const uint8_t> sample, bool loops,
                                                       uint32_t loopStart);

struct PreparedModule {
  // Empty with `error` set when the file cannot be made playable.
  std::vector<uint8_t> image;
  std::string error;
  // The file was in the player's layout already and was copied unchanged.
  bool passedThrough = false;
  // Instruments that cannot sound, each with the reason (AdLib, packed,
  // beyond the player's reach), as "index: reason".
  std::vector<std::string> silentInstruments;
};

// The module in the player's layout: each sample as 8-bit unsigned mono
// (16-bit: the high byte; stereo: the mean of both channels; signed:
// flipped) followed by its continuation data, every parapointer rewritten,
// everything else as the file has it. A file already in that layout passes
// through unchanged.
PreparedModule prepareModule(std::span<const uint8_t> file);

}  // namespace player
