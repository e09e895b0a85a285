#pragma once
// What a card played, kept in memory as the samples of a WAV file: the
// format that render's file takes (the first frames fix it: 8-bit mono or
// stereo from the Sound Blasters, 16-bit stereo from the Gravis Ultrasound,
// at the card's own rate), the frames brought to it as render's writer
// brings them, so that the file equals render's for the same length.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/common/audio_convert.h"
#include "host/native/wav_file.h"
#include "platform/audio_sink.h"

namespace host::s3m {

class CardRecording final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override;

  // Before any frames, mono at the show's rate, as render's header says.
  const native::WavFormat& format() const { return format_; }
  // The samples so far, as the file's data chunk holds them.
  const std::vector<uint8_t>& data() const { return data_; }
  uint64_t frames() const { return data_.size() / format_.frameBytes(); }
  // The whole file: its header, the samples and the pad byte of an odd
  // data chunk.
  std::vector<uint8_t> wavFile() const;

 private:
  native::WavFormat format_{1, 22222, 8};
  native::WavSamples samples_;
  std::vector<uint8_t> data_;
};

}  // namespace host::s3m
