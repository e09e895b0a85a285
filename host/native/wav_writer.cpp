#include "host/native/wav_writer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace host::native {

namespace {

constexpr uint32_t EmptyRecordingRateHz = 22222;

// A RIFF size field holds 32 bits; a recording is cut there.
constexpr uint64_t MaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, std::string& error) {
  std::unique_ptr<WavWriter> writer(new WavWriter());
  writer->file_ = std::fopen(path.c_str(), "wb");
  if (!writer->file_) {
    error = "cannot create " + path;
    return nullptr;
  }
  writer->writeHeader();
  return writer;
}

WavWriter::~WavWriter() {
  finish();
}

void WavWriter::writeHeader() {
  // Before any sound the header says mono at the show's rate, so that a
  // silent run still leaves a file that players accept.
  const int channels = wideFormat_ ? 2 : format_ ? format_->channels() : 1;
  const uint32_t rate = wideFormat_ ? wideFormat_->rateHz()
                        : format_   ? format_->rateHz()
                                    : EmptyRecordingRateHz;
  const uint32_t bits = wideFormat_ ? 16 : 8;
  const uint32_t data = static_cast<uint32_t>(dataBytes_);
  std::array<uint8_t, 44> h{};
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const size_t tagAt[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) h[tagAt[i] + j] = static_cast<uint8_t>(tags[i][j]);
  }
  put32(&h[4], 36 + data + (data & 1));  // with the pad byte of an odd chunk
  put32(&h[16], 16);                     // fmt chunk size
  put16(&h[20], 1);                      // PCM
  put16(&h[22], static_cast<uint32_t>(channels));
  put32(&h[24], rate);
  put32(&h[28], rate * frameBytes());  // bytes per second
  put16(&h[32], frameBytes());         // bytes per frame
  put16(&h[34], bits);                 // bits per sample
  put32(&h[40], data);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
}

uint32_t WavWriter::frameBytes() const {
  if (wideFormat_) return 4;
  return format_ ? static_cast<uint32_t>(format_->channels()) : 1;
}

void WavWriter::write(const void* data, size_t bytes) {
  // Whole frames only, up to what the size fields can hold.
  const uint64_t room = (MaxDataBytes - dataBytes_) / frameBytes() * frameBytes();
  const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, room));
  if (std::fwrite(data, 1, n, file_) != n) failed_ = true;
  dataBytes_ += n;
}

void WavWriter::audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) {
  if (!file_ || failed_) return;
  if (wideFormat_) {
    widened_.clear();
    widenFrames(samples, channels, widened_);
    audioFrames16(widened_, frameRateHz);
    return;
  }
  if (!format_) format_.emplace(channels, frameRateHz);
  converted_.clear();
  format_->convert(samples, channels, frameRateHz, converted_);
  write(converted_.data(), converted_.size());
}

void WavWriter::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  if (!file_ || failed_) return;
  if (format_) {
    bytes_.clear();
    narrowFrames(samples, bytes_);
    audioFrames(bytes_, 2, frameRateHz);
    return;
  }
  if (!wideFormat_) wideFormat_.emplace(frameRateHz);
  wideConverted_.clear();
  wideFormat_->convert(samples, frameRateHz, wideConverted_);
  // WAV samples are little-endian.
  bytes_.resize(2 * wideConverted_.size());
  for (size_t i = 0; i < wideConverted_.size(); ++i) {
    const auto v = static_cast<uint16_t>(wideConverted_[i]);
    bytes_[2 * i] = static_cast<uint8_t>(v);
    bytes_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  write(bytes_.data(), bytes_.size());
}

bool WavWriter::finish() {
  if (!file_) return !failed_;
  // A chunk of odd length is followed by a pad byte.
  writeHeader();
  if (dataBytes_ & 1) {
    if (std::fseek(file_, 0, SEEK_END) != 0 || std::fputc(0, file_) == EOF) failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host::native
