/*
 * Converts sound frames to a fixed format. Both converters copy input through when it already
 * matches; otherwise RateStepper says how many times to write each source frame. widenFrames and
 * narrowFrames move between unsigned 8-bit and signed 16-bit stereo.
 */
#include "host/common/audio_convert.h"

namespace host::common {

void FormatConverter::put(const uint8_t* frame, int channels, std::vector<uint8_t>& out) const {
  if (channels == channels_) {
    out.insert(out.end(), frame, frame + channels);
  } else if (channels_ == 1) {
    // The +1 rounds the average half up: 0x80 and 0x81 give 0x81.
    out.push_back(static_cast<uint8_t>((frame[0] + frame[1] + 1) / 2));
  } else {
    out.push_back(frame[0]);
    out.push_back(frame[0]);
  }
}

void FormatConverter::convert(std::span<const uint8_t> samples, int channels, uint32_t rateHz,
                              std::vector<uint8_t>& out) {
  if (channels < 1 || channels > 2 || rateHz == 0) return;
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  // Whole frames are copied; a trailing partial frame is dropped.
  if (rateHz == rate_.outputRateHz() && channels == channels_) {
    out.insert(out.end(), samples.begin(), samples.begin() + frames * channels);
    return;
  }
  // Sets the rate that repeats() divides by, which the early return keeps from being 0, and
  // restarts the phase when the rate changes.
  rate_.source(rateHz);
  for (size_t i = 0; i < frames; ++i) {
    // Example: 11,111 Hz to 22,222 Hz gives 2 per frame; 22,222 Hz to 11,111 Hz gives 0, 1, 0, 1.
    for (uint32_t n = rate_.repeats(); n > 0; --n)
      put(samples.data() + i * channels, channels, out);
  }
}

void Stereo16Converter::convert(std::span<const int16_t> samples, uint32_t rateHz,
                                std::vector<int16_t>& out) {
  if (rateHz == 0) return;
  const size_t frames = samples.size() / 2;
  if (rateHz == rate_.outputRateHz()) {
    out.insert(out.end(), samples.begin(),
               samples.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    return;
  }
  rate_.source(rateHz);
  // Each left, right pair is written as one frame; an odd trailing sample is dropped.
  for (size_t i = 0; i < frames; ++i) {
    for (uint32_t n = rate_.repeats(); n > 0; --n) {
      out.push_back(samples[2 * i]);
      out.push_back(samples[2 * i + 1]);
    }
  }
}

void widenFrames(std::span<const uint8_t> samples, int channels, std::vector<int16_t>& out) {
  if (channels < 1 || channels > 2) return;
  const size_t step = static_cast<size_t>(channels);
  for (size_t i = 0; i + step <= samples.size(); i += step) {
    const auto left = static_cast<int16_t>((samples[i] - 0x80) * 256);
    out.push_back(left);
    out.push_back(channels == 2 ? static_cast<int16_t>((samples[i + 1] - 0x80) * 256) : left);
  }
}

void narrowFrames(std::span<const int16_t> samples, std::vector<uint8_t>& out) {
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    out.push_back(static_cast<uint8_t>((samples[i] >> 8) + 0x80));
    out.push_back(static_cast<uint8_t>((samples[i + 1] >> 8) + 0x80));
  }
}

}  // namespace host::common
