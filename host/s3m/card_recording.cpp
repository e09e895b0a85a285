/*
 * Gathers a card's frames in memory through WavSamples, with format_ following what the first
 * frames fixed, and builds the whole WAV file from them on request.
 */
#include "host/s3m/card_recording.h"

namespace host::s3m {

void CardRecording::audioFrames(std::span<const uint8_t> samples, int channels,
                                uint32_t frameRateHz) {
  samples_.add(samples, channels, frameRateHz, data_);
  if (samples_.format()) format_ = *samples_.format();
}

void CardRecording::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  samples_.add16(samples, frameRateHz, data_);
  if (samples_.format()) format_ = *samples_.format();
}

std::vector<uint8_t> CardRecording::wavFile() const {
  // RF64 is chosen from the final size alone: past MaxWavDataBytes, a plain header could not hold
  // the sizes.
  std::vector<uint8_t> file =
      native::wavHeader(format_, data_.size(), data_.size() > native::MaxWavDataBytes);
  file.insert(file.end(), data_.begin(), data_.end());
  // The header's sizes already count this pad byte.
  if (data_.size() & 1) file.push_back(0);
  return file;
}

}  // namespace host::s3m
