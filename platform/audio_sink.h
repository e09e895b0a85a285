#pragma once
// Where a sound card's output goes: the frontends' audio device and
// recorder. Called on the thread that runs the machine.

#include <cstdint>
#include <span>

namespace platform {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Unsigned 8-bit frames (0x80 = silence), `channels` bytes each (1 or 2,
  // left first), played at frameRateHz; each call continues the previous one
  // without a gap.
  virtual void audioFrames(std::span<const uint8_t> samples, int channels,
                           uint32_t frameRateHz) = 0;
};

}  // namespace platform
