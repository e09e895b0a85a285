#include "host/native/wav_file.h"

#include <cerrno>
#include <cstring>

namespace host::native {

namespace {

// Bytes of the RF64 header before the samples: RIFF, ds64, fmt and data.
constexpr size_t Rf64HeaderBytes = 80;

void put(std::vector<uint8_t>& h, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    h[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void tag(std::vector<uint8_t>& h, size_t at, const char* name) {
  std::memcpy(&h[at], name, 4);
}

// The fmt chunk from `at`: its tag, size and PCM format.
void putFormat(std::vector<uint8_t>& h, size_t at, const WavFormat& format) {
  tag(h, at, "fmt ");
  put(h, at + 4, 16, 4);  // fmt chunk size
  put(h, at + 8, 1, 2);   // PCM
  put(h, at + 10, format.channels, 2);
  put(h, at + 12, format.rateHz, 4);
  put(h, at + 16, uint64_t{format.rateHz} * format.frameBytes(), 4);  // bytes per second
  put(h, at + 20, format.frameBytes(), 2);                            // bytes per frame
  put(h, at + 22, format.bitsPerSample, 2);
}

}  // namespace

std::vector<uint8_t> wavHeader(const WavFormat& format, uint64_t dataBytes, bool rf64) {
  // A chunk of odd length is followed by a pad byte, which the sizes count.
  const uint64_t padded = dataBytes + (dataBytes & 1);
  if (!rf64) {
    std::vector<uint8_t> h(44);
    tag(h, 0, "RIFF");
    put(h, 4, 36 + padded, 4);
    tag(h, 8, "WAVE");
    putFormat(h, 12, format);
    tag(h, 36, "data");
    put(h, 40, dataBytes, 4);
    return h;
  }
  // RF64: the 32-bit sizes say "see ds64", which holds them in 64 bits.
  std::vector<uint8_t> h(Rf64HeaderBytes);
  tag(h, 0, "RF64");
  put(h, 4, 0xFFFFFFFF, 4);
  tag(h, 8, "WAVE");
  tag(h, 12, "ds64");
  put(h, 16, 28, 4);                                                         // ds64 chunk size
  put(h, 20, Rf64HeaderBytes - 8 + padded, 8);                               // RIFF size
  put(h, 28, dataBytes, 8);                                                  // data size
  put(h, 36, format.frameBytes() ? dataBytes / format.frameBytes() : 0, 8);  // frames
  put(h, 44, 0, 4);  // no table of other sizes
  putFormat(h, 48, format);
  tag(h, 72, "data");
  put(h, 76, 0xFFFFFFFF, 4);
  return h;
}

bool WavFile::open(const std::string& path, std::string& error, uint64_t expectedDataBytes) {
  rf64_ = expectedDataBytes > MaxWavDataBytes;
  if (!output_.open(path, error)) return false;
  writeHeader();
  return true;
}

void WavFile::writeHeader() {
  std::FILE* file = output_.stream();
  if (!file || output_.failed()) return;
  const std::vector<uint8_t> header = wavHeader(format_, dataBytes_, rf64_);
  if (std::fseek(file, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    output_.noteFailure();
  }
}

void WavFile::write(const void* data, size_t bytes) {
  std::FILE* file = output_.stream();
  if (!file || output_.failed() || bytes == 0) return;
  // Whole frames only. A plain WAV whose sizes would no longer say its
  // length is a failure, never a file cut short in silence.
  const size_t n = bytes / frameBytes() * frameBytes();
  if (!rf64_ && dataBytes_ + n > MaxWavDataBytes) {
    errno = EFBIG;
    output_.noteFailure();
    return;
  }
  if (std::fwrite(data, 1, n, file) != n) output_.noteFailure();
  dataBytes_ += n;
}

bool WavFile::finish() {
  if (finished_) return !output_.failed();
  finished_ = true;
  std::FILE* file = output_.stream();
  if (!file) return false;
  writeHeader();
  if ((dataBytes_ & 1) && !output_.failed()) {
    if (std::fseek(file, 0, SEEK_END) != 0 || std::fputc(0, file) == EOF) output_.noteFailure();
  }
  return output_.commit();
}

void WavSamples::add(std::span<const uint8_t> samples, int channels, uint32_t rateHz,
                     std::vector<uint8_t>& out) {
  if (rateHz == 0 || channels < 1 || channels > 2) return;
  if (words_) {
    widened_.clear();
    common::widenFrames(samples, channels, widened_);
    add16(widened_, rateHz, out);
    return;
  }
  if (!bytes_) {
    bytes_.emplace(channels, rateHz);
    format_ = WavFormat{static_cast<uint32_t>(channels), rateHz, 8};
  }
  converted_.clear();
  bytes_->convert(samples, channels, rateHz, converted_);
  out.insert(out.end(), converted_.begin(), converted_.end());
}

void WavSamples::add16(std::span<const int16_t> samples, uint32_t rateHz,
                       std::vector<uint8_t>& out) {
  if (rateHz == 0) return;
  if (bytes_) {
    narrowed_.clear();
    common::narrowFrames(samples, narrowed_);
    add(narrowed_, 2, rateHz, out);
    return;
  }
  if (!words_) {
    words_.emplace(rateHz);
    format_ = WavFormat{2, rateHz, 16};
  }
  convertedWords_.clear();
  words_->convert(samples, rateHz, convertedWords_);
  for (const int16_t word : convertedWords_) {
    const auto v = static_cast<uint16_t>(word);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
}

}  // namespace host::native
