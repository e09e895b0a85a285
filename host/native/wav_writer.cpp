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
  bytes_.clear();
  samples_.add(samples, channels, frameRateHz, bytes_);
  write();
}

void WavWriter::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  bytes_.clear();
  samples_.add16(samples, frameRateHz, bytes_);
  write();
}

void WavWriter::write() {
  if (samples_.format()) file_.setFormat(*samples_.format());
  file_.write(bytes_.data(), bytes_.size());
}

bool WavWriter::finish() {
  return file_.finish();
}

}  // namespace host::native
