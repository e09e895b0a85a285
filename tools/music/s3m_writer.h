#pragma once
// The S3M file as the show ships it: header, order list, instrument headers,
// packed patterns and 8-bit unsigned samples, each sample followed by the
// 512 bytes of continuation data that the outputs read past its end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

inline constexpr int ChannelCount = 8;
inline constexpr int RowsPerPattern = 64;
inline constexpr uint32_t ContinuationBytes = 512;

inline constexpr uint8_t NoNote = 0xFF;
inline constexpr uint8_t NoteOff = 0xFE;

// Effect numbers as stored in a pattern (1 = A .. 26 = Z).
constexpr uint8_t effectNumber(char letter) {
  return static_cast<uint8_t>(letter - 'A' + 1);
}

struct Sample {
  std::string name;
  std::vector<uint8_t> data;  // unsigned, 0x80 = silence
  bool loops = false;
  uint32_t loopStart = 0;  // loopEnd is the end of data for a looping sample
  uint8_t volume = 64;
  uint32_t c2spd = 8363;
};

struct Cell {
  uint8_t note = NoNote;
  uint8_t instrument = 0;  // 1-based, 0 = none
  int volume = -1;         // -1 = no volume column
  uint8_t effect = 0;
  uint8_t param = 0;

  bool empty() const { return note == NoNote && instrument == 0 && volume < 0 && effect == 0; }
};

struct Pattern {
  std::string name;
  std::array<std::array<Cell, ChannelCount>, RowsPerPattern> cells{};
};

struct Song {
  std::string title;
  uint8_t initialSpeed = 6;
  uint8_t initialTempo = 125;
  std::array<uint8_t, ChannelCount> channelSettings{};
  std::vector<uint8_t> orders;  // without the closing 0xFF
  std::vector<Pattern> patterns;
  std::vector<Sample> samples;
};

// The 512 bytes that follow a sample in the file: the loop's first 512
// bytes again for a looping sample, otherwise a short fall from the last
// byte to 0x80 and then 0x80.
std::vector<uint8_t> continuationData(const Sample& sample);

// Packed pattern data as stored: the length word, then 64 rows.
std::vector<uint8_t> packPattern(const Pattern& pattern);

struct WriteResult {
  std::vector<uint8_t> bytes;  // padded with zeros to the requested length
  uint32_t contentBytes = 0;   // bytes before the padding
  std::string error;           // empty on success
};

// Serialises the song and pads it with zero bytes to exactly paddedBytes;
// fails when the content does not fit.
WriteResult writeS3m(const Song& song, uint32_t paddedBytes);

}  // namespace music
