#pragma once
// Records a sound card's output as an 8-bit PCM WAV file. The file takes the
// format of the first frames it is given; later frames in another format are
// converted to it, keeping their length in time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/audio_convert.h"
#include "platform/audio_sink.h"

namespace host {

class WavWriter final : public platform::AudioSink {
 public:
  ~WavWriter() override;
  // nullptr with `error` set when the file cannot be created.
  static std::unique_ptr<WavWriter> create(const std::string& path, std::string& error);

  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  // Writes the header's sizes and closes the file; false on a write error.
  bool finish();

  uint64_t framesWritten() const { return dataBytes_ / (format_ ? format_->channels() : 1); }

 private:
  WavWriter() = default;
  void writeHeader();

  std::FILE* file_ = nullptr;
  std::optional<FormatConverter> format_;
  std::vector<uint8_t> converted_;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
