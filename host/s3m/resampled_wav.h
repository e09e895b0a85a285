#pragma once
// A recording at a rate of the listener's choosing: the card's frames, at
// the card's own rate and in its own format, resampled with libsoxr and
// written as a 16-bit PCM WAV file. The file keeps the channels of the
// first frames it is given (mono from the Sound Blaster, stereo from the Pro
// and the Gravis Ultrasound); later frames with other channels are averaged
// or doubled to them, and a change of the source's rate starts the
// resampler afresh after draining what it holds.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/native/wav_file.h"
#include "platform/audio_sink.h"

struct soxr;

namespace host::s3m {

// The rates --rate takes.
inline constexpr uint32_t MinResampleRateHz = 8000;
inline constexpr uint32_t MaxResampleRateHz = 192000;

class ResampledWav final : public platform::AudioSink {
 public:
  // nullptr with `error` set when the file cannot be created.
  // A length known beforehand that a plain WAV cannot say makes it RF64.
  static std::unique_ptr<ResampledWav> create(const std::string& path, uint32_t rateHz,
                                              std::string& error, uint64_t expectedDataBytes = 0);
  ~ResampledWav() override;
  ResampledWav(const ResampledWav&) = delete;
  ResampledWav& operator=(const ResampledWav&) = delete;

  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override;
  // Lets the resampler give out what it still holds, writes the header's
  // sizes and closes the file; false on any error on the way.
  bool finish();
  std::string error() const { return file_.error(); }

  uint32_t rateHz() const { return rateHz_; }
  uint64_t framesWritten() const { return file_.dataBytes() / file_.frameBytes(); }

 private:
  explicit ResampledWav(uint32_t rateHz) : rateHz_(rateHz) {}
  // The frames in `source` (interleaved, sourceChannels each, -1 to 1) into
  // the resampler at sourceRateHz.
  void take(std::span<const float> source, int sourceChannels, uint32_t sourceRateHz);
  // Runs the resampler over `frames` frames of in_, or, with none, to the
  // end of what it holds.
  void resample(size_t frames, bool end);
  void writeOut(size_t frames);

  uint32_t rateHz_;
  native::WavFile file_;
  soxr* resampler_ = nullptr;
  int channels_ = 0;  // 0 until the first frames
  uint32_t sourceRateHz_ = 0;
  std::vector<float> in_;
  std::vector<float> out_;
  std::vector<uint8_t> bytes_;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace host::s3m
