#pragma once
// A PCM WAV file as it is written: the header first, the samples as they
// come, and the header again with the sizes and the format at the end.

#include <cstdint>
#include <cstdio>
#include <string>

namespace host::native {

class WavFile {
 public:
  WavFile() = default;
  ~WavFile() { finish(); }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Creates the file; false with `error` set when it cannot be.
  bool open(const std::string& path, std::string& error);
  // What the header says: the first frames set it; it may still change
  // until finish, which writes it.
  void setFormat(uint32_t channels, uint32_t rateHz, uint32_t bitsPerSample);
  uint32_t frameBytes() const { return channels_ * bits_ / 8; }
  // Appends whole frames of `data`, up to what the size fields can hold.
  void write(const void* data, size_t bytes);
  uint64_t dataBytes() const { return dataBytes_; }
  // Writes the header with the sizes, the pad byte of an odd data chunk,
  // and closes the file; false when anything on the way failed.
  bool finish();

 private:
  void writeHeader();

  std::FILE* file_ = nullptr;
  uint32_t channels_ = 1;
  uint32_t rateHz_ = 22222;
  uint32_t bits_ = 8;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace host::native
