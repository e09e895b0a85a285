#include "host/s3m/card_recording.h"

namespace host::s3m {

void CardRecording::audioFrames(std::span<const uint8_t> samples, int channels,
                                uint32_t frameRateHz) {
  // A card gives one kind of frames: a recording that began with 16-bit
  // ones gets no 8-bit ones to widen.
  if (words_ || frameRateHz == 0 || channels < 1 || channels > 2) return;
  if (!bytes_) {
    bytes_.emplace(channels, frameRateHz);
    format_ = {static_cast<uint32_t>(channels), frameRateHz, 8};
  }
  converted_.clear();
  bytes_->convert(samples, channels, frameRateHz, converted_);
  data_.insert(data_.end(), converted_.begin(), converted_.end());
}

void CardRecording::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  if (frameRateHz == 0) return;
  if (bytes_) {
    // Narrowed to 8-bit stereo, as the sink's own frames are.
    AudioSink::audioFrames16(samples, frameRateHz);
    return;
  }
  if (!words_) {
    words_.emplace(frameRateHz);
    format_ = {2, frameRateHz, 16};
  }
  convertedWords_.clear();
  words_->convert(samples, frameRateHz, convertedWords_);
  // WAV samples are little-endian.
  for (const int16_t word : convertedWords_) {
    const auto v = static_cast<uint16_t>(word);
    data_.push_back(static_cast<uint8_t>(v));
    data_.push_back(static_cast<uint8_t>(v >> 8));
  }
}

std::vector<uint8_t> CardRecording::wavFile() const {
  std::vector<uint8_t> file =
      native::wavHeader(format_, data_.size(), data_.size() > native::MaxWavDataBytes);
  file.insert(file.end(), data_.begin(), data_.end());
  if (data_.size() & 1) file.push_back(0);
  return file;
}

}  // namespace host::s3m
