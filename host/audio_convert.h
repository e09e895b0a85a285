#pragma once
// Brings a sound card's frames to one fixed format: the rate by holding each
// frame for its share of time (exact in length, no filtering), the channels
// by averaging or doubling. A card changes its rate only when it stops or
// starts, so nothing finer is needed.

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class FormatConverter {
 public:
  FormatConverter(int channels, uint32_t rateHz) : channels_(channels), rateHz_(rateHz) {}
  int channels() const { return channels_; }
  uint32_t rateHz() const { return rateHz_; }

  // Appends `samples` (unsigned 8-bit, `channels` per frame, at rateHz) to
  // out in the fixed format.
  void convert(std::span<const uint8_t> samples, int channels, uint32_t rateHz,
               std::vector<uint8_t>& out);

 private:
  void put(const uint8_t* frame, int channels, std::vector<uint8_t>& out) const;

  int channels_;
  uint32_t rateHz_;
  uint32_t sourceRateHz_ = 0;
  uint64_t phase_ = 0;  // in units of 1 / (rateHz_ * sourceRateHz_) seconds
};

}  // namespace host
