#include "host/native/wav_file.h"

#include <algorithm>
#include <array>
#include <limits>

namespace host::native {

namespace {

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

bool WavFile::open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot create " + path;
    return false;
  }
  writeHeader();
  return true;
}

void WavFile::setFormat(uint32_t channels, uint32_t rateHz, uint32_t bitsPerSample) {
  channels_ = channels;
  rateHz_ = rateHz;
  bits_ = bitsPerSample;
}

void WavFile::writeHeader() {
  const auto data = static_cast<uint32_t>(dataBytes_);
  std::array<uint8_t, 44> h{};
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const size_t tagAt[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) h[tagAt[i] + j] = static_cast<uint8_t>(tags[i][j]);
  }
  put32(&h[4], 36 + data + (data & 1));  // with the pad byte of an odd chunk
  put32(&h[16], 16);                     // fmt chunk size
  put16(&h[20], 1);                      // PCM
  put16(&h[22], channels_);
  put32(&h[24], rateHz_);
  put32(&h[28], rateHz_ * frameBytes());  // bytes per second
  put16(&h[32], frameBytes());            // bytes per frame
  put16(&h[34], bits_);                   // bits per sample
  put32(&h[40], data);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
    failed_ = true;
  }
}

void WavFile::write(const void* data, size_t bytes) {
  if (!file_ || failed_) return;
  // Whole frames only, up to what the size fields can hold.
  const uint64_t room = (MaxDataBytes - dataBytes_) / frameBytes() * frameBytes();
  const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, room));
  if (n == 0) return;
  if (std::fwrite(data, 1, n, file_) != n) failed_ = true;
  dataBytes_ += n;
}

bool WavFile::finish() {
  if (!file_) return !failed_;
  writeHeader();
  // A chunk of odd length is followed by a pad byte.
  if (dataBytes_ & 1) {
    if (std::fseek(file_, 0, SEEK_END) != 0 || std::fputc(0, file_) == EOF) failed_ = true;
  }
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host::native
