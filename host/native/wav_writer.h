#pragma once
// Records a sound card's output as a PCM WAV file: 8-bit as the Sound
// Blasters play, or 16-bit stereo as the Gravis Ultrasound does. The file
// takes the format of the first frames it is given; later frames in another
// format are converted to it, keeping their length in time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/audio_convert.h"
#include "host/native/audio_device.h"
#include "host/native/wav_file.h"
#include "platform/audio_sink.h"

namespace host::native {

class WavWriter final : public platform::AudioSink {
 public:
  ~WavWriter() override = default;
  // nullptr with `error` set when the file cannot be created. A length
  // known beforehand that a plain WAV cannot say makes it an RF64 file.
  static std::unique_ptr<WavWriter> create(const std::string& path, std::string& error,
                                           uint64_t expectedDataBytes = 0);

  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override;
  // Writes the header's sizes and puts the file at its target; false with
  // error() set when a write failed, the target then as it was. A writer
  // that is not finished leaves the target as it was.
  bool finish();
  std::string error() const { return file_.error(); }
  // Gives the recording up: the target stays as it was.
  void discard() { file_.discard(); }

  uint64_t framesWritten() const { return file_.dataBytes() / file_.frameBytes(); }

 private:
  WavWriter() = default;
  // The samples just made, to the file, in the format the first fixed.
  void write();

  WavFile file_;
  WavSamples samples_;
  std::vector<uint8_t> bytes_;
};

}  // namespace host::native
