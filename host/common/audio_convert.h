#pragma once
// Brings a sound card's frames to one fixed format: the rate by holding each
// frame for its share of time (exact in length, no filtering), the channels
// by averaging or doubling. A card changes its rate only when it stops or
// starts, so nothing finer is needed.

#include <cstdint>
#include <span>
#include <vector>

namespace host::common {

// The rate change both converters share: how many times each source frame is
// written so that the output keeps the source's length in time.
class RateStepper {
 public:
  explicit RateStepper(uint32_t outputRateHz) : outputRateHz_(outputRateHz) {}
  uint32_t outputRateHz() const { return outputRateHz_; }
  // The source's rate; a new one starts the count afresh.
  void source(uint32_t rateHz) {
    if (rateHz != sourceRateHz_) {
      sourceRateHz_ = rateHz;
      phase_ = 0;
    }
  }
  // Output frames for the next source frame: each source frame lasts
  // outputRateHz units, each output frame sourceRateHz units.
  uint32_t repeats() {
    phase_ += outputRateHz_;
    const uint64_t n = phase_ / sourceRateHz_;
    phase_ -= n * sourceRateHz_;
    return static_cast<uint32_t>(n);
  }

 private:
  uint32_t outputRateHz_;
  uint32_t sourceRateHz_ = 0;
  uint64_t phase_ = 0;  // in units of 1 / (outputRateHz * sourceRateHz) seconds
};

class FormatConverter {
 public:
  FormatConverter(int channels, uint32_t rateHz) : channels_(channels), rate_(rateHz) {}
  int channels() const { return channels_; }
  uint32_t rateHz() const { return rate_.outputRateHz(); }

  // Appends `samples` (unsigned 8-bit, `channels` per frame, at rateHz) to
  // out in the fixed format.
  void convert(std::span<const uint8_t> samples, int channels, uint32_t rateHz,
               std::vector<uint8_t>& out);

 private:
  void put(const uint8_t* frame, int channels, std::vector<uint8_t>& out) const;

  int channels_;
  RateStepper rate_;
};

// The same for signed 16-bit stereo frames.
class Stereo16Converter {
 public:
  explicit Stereo16Converter(uint32_t rateHz) : rate_(rateHz) {}
  uint32_t rateHz() const { return rate_.outputRateHz(); }
  // Appends `samples` (left, right, at rateHz) to out at the fixed rate.
  void convert(std::span<const int16_t> samples, uint32_t rateHz, std::vector<int16_t>& out);

 private:
  RateStepper rate_;
};

// Unsigned 8-bit frames (1 or 2 channels) widened to signed 16-bit stereo,
// and back.
void widenFrames(std::span<const uint8_t> samples, int channels, std::vector<int16_t>& out);
void narrowFrames(std::span<const int16_t> samples, std::vector<uint8_t>& out);

}  // namespace host::common
