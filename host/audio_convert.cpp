/*
 * Converts unsigned 8-bit frames to the converter's fixed channel count and rate. Input that
 * already matches is copied through; otherwise a phase count decides how many times each source
 * frame is written, and put reshapes its channels.
 */
#include "host/audio_convert.h"

namespace host {

void FormatConverter::put(const uint8_t* frame, int channels, std::vector<uint8_t>& out) const {
  if (channels == channels_) {
    out.insert(out.end(), frame, frame + channels);
  } else if (channels_ == 1) {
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
  if (rateHz == rateHz_ && channels == channels_) {
    out.insert(out.end(), samples.begin(), samples.begin() + frames * channels);
    return;
  }
  if (rateHz != sourceRateHz_) {
    sourceRateHz_ = rateHz;
    phase_ = 0;
  }
  // Each source frame lasts rateHz_ units, each output frame rateHz units.
  for (size_t i = 0; i < frames; ++i) {
    phase_ += rateHz_;
    // Example: 44,100 Hz to 22,050 Hz adds 22,050 per source frame, so every second frame brings
    // phase_ to 44,100 and is written once.
    while (phase_ >= rateHz) {
      put(samples.data() + i * channels, channels, out);
      phase_ -= rateHz;
    }
  }
}

}  // namespace host
