#include "host/native/wav_writer.h"

namespace host::native {

namespace {

// Before any sound the header says mono at the show's rate, so that a
// silent run still leaves a file that players accept.
constexpr uint32_t EmptyRecordingRateHz = 22222;

}  // namespace

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, std::string& error,
                                             uint64_t expectedDataBytes) {
  std::unique_ptr<WavWriter> writer(new WavWriter());
  writer->file_.setFormat({1, EmptyRecordingRateHz, 8});
  if (!writer->file_.open(path, error, expectedDataBytes)) return nullptr;
  return writer;
}

void WavWriter::audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) {
  if (wideFormat_) {
    widened_.clear();
    widenFrames(samples, channels, widened_);
    audioFrames16(widened_, frameRateHz);
    return;
  }
  if (!format_) {
    format_.emplace(channels, frameRateHz);
    file_.setFormat({static_cast<uint32_t>(channels), frameRateHz, 8});
  }
  converted_.clear();
  format_->convert(samples, channels, frameRateHz, converted_);
  file_.write(converted_.data(), converted_.size());
}

void WavWriter::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  if (format_) {
    bytes_.clear();
    narrowFrames(samples, bytes_);
    audioFrames(bytes_, 2, frameRateHz);
    return;
  }
  if (!wideFormat_) {
    wideFormat_.emplace(frameRateHz);
    file_.setFormat({2, frameRateHz, 16});
  }
  wideConverted_.clear();
  wideFormat_->convert(samples, frameRateHz, wideConverted_);
  // WAV samples are little-endian.
  bytes_.resize(2 * wideConverted_.size());
  for (size_t i = 0; i < wideConverted_.size(); ++i) {
    const auto v = static_cast<uint16_t>(wideConverted_[i]);
    bytes_[2 * i] = static_cast<uint8_t>(v);
    bytes_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  file_.write(bytes_.data(), bytes_.size());
}

bool WavWriter::finish() {
  return file_.finish();
}

}  // namespace host::native
