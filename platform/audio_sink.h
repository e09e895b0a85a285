#pragma once
// Where a sound card's output goes: the frontends' audio device and
// recorder. Called on the thread that runs the machine.

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Unsigned 8-bit frames (0x80 = silence), `channels` bytes each (1 or 2,
  // left first), played at frameRateHz; each call continues the previous one
  // without a gap.
  virtual void audioFrames(std::span<const uint8_t> samples, int channels,
                           uint32_t frameRateHz) = 0;
  // Signed 16-bit stereo frames (left, right; 0 = silence) at frameRateHz,
  // continuing the stream in the same way. A sink that takes only 8-bit
  // frames gets them narrowed to unsigned 8-bit stereo.
  virtual void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
    std::vector<uint8_t> narrow(samples.size() & ~size_t{1});
    for (size_t i = 0; i < narrow.size(); ++i)
      narrow[i] = static_cast<uint8_t>((samples[i] >> 8) + 0x80);
    audioFrames(narrow, 2, frameRateHz);
  }
};

}  // namespace platform
