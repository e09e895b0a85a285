#pragma once
// A PCM WAV file as it is written: the header first, the samples as they
// come, and the header again with the sizes and the format at the end. The
// file replaces its target only when it is whole (OutputFile). A recording
// of more than the 4 GiB that a WAV file's sizes can say is written as RF64
// (EBU Tech 3306), which keeps the sizes in 64 bits; it is never cut.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/audio_convert.h"
#include "host/native/output_file.h"

namespace host::native {

struct WavFormat {
  uint32_t channels = 1;
  uint32_t rateHz = 22222;
  uint32_t bitsPerSample = 8;
  uint32_t frameBytes() const { return channels * bitsPerSample / 8; }
};

// The most data bytes a plain WAV file's sizes can say.
inline constexpr uint64_t MaxWavDataBytes = 0xFFFFFFFFu - 36;

// The header of a file with `dataBytes` of samples: the plain 44 bytes, or
// the 80 bytes of RF64 with its ds64 chunk.
std::vector<uint8_t> wavHeader(const WavFormat& format, uint64_t dataBytes, bool rf64);

// A sound card's frames as the samples of a WAV file's data chunk: 8-bit as
// the Sound Blasters play, or 16-bit stereo as the Gravis Ultrasound does.
// The first frames fix the format, at their own rate; later frames of the
// other width are converted to it, keeping their length in time.
class WavSamples {
 public:
  // Appends the frames' samples to `out`, little-endian. Frames without a
  // rate, or with a channel count that a card does not give, are left out.
  void add(std::span<const uint8_t> samples, int channels, uint32_t rateHz,
           std::vector<uint8_t>& out);
  void add16(std::span<const int16_t> samples, uint32_t rateHz, std::vector<uint8_t>& out);
  // What the first frames fixed; nothing before them.
  const std::optional<WavFormat>& format() const { return format_; }

 private:
  std::optional<WavFormat> format_;
  std::optional<common::FormatConverter> bytes_;    // an 8-bit file
  std::optional<common::Stereo16Converter> words_;  // a 16-bit stereo file
  std::vector<uint8_t> converted_;
  std::vector<int16_t> convertedWords_;
  std::vector<int16_t> widened_;
  std::vector<uint8_t> narrowed_;
};

class WavFile {
 public:
  // Creates the file; false with `error` set when it cannot be. A length
  // known beforehand that is more than a plain WAV holds chooses RF64.
  bool open(const std::string& path, std::string& error, uint64_t expectedDataBytes = 0);
  // What the header says: the first frames set it; it may still change
  // until finish, which writes it.
  void setFormat(const WavFormat& format) { format_ = format; }
  uint32_t frameBytes() const { return format_.frameBytes(); }
  // Appends whole frames of `data`.
  void write(const void* data, size_t bytes);
  uint64_t dataBytes() const { return dataBytes_; }
  bool rf64() const { return rf64_; }
  // Writes the header with the sizes and the pad byte of an odd data chunk,
  // and puts the file at its target; false with error() set when anything
  // on the way failed, leaving the target as it was.
  bool finish();
  // Gives the file up: the target stays as it was.
  void discard() { output_.discard(); }
  std::string error() const { return output_.error(); }

 private:
  void writeHeader();

  OutputFile output_;
  WavFormat format_;
  uint64_t dataBytes_ = 0;
  bool rf64_ = false;
  bool finished_ = false;
};

}  // namespace host::native
