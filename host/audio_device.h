#pragma once
// The realtime frontend's sound: the machine's sound card plays on the show's
// thread, in step with machine time, and hands its frames over here; SDL's
// audio thread takes them from a small locked queue. The queue is the only
// thing the two threads share.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/audio_convert.h"
#include "platform/audio_sink.h"

namespace host {

// Frames waiting between the card and the audio device. It starts playing
// once `prebufferFrames` have come, so that the card's bursts (one per pass
// of the main loop) do not run it dry, and drops its oldest frames when more
// than `limitFrames` wait, so the delay stays small after a stall.
class AudioQueue {
 public:
  AudioQueue(int channels, size_t prebufferFrames, size_t limitFrames)
      : channels_(channels), prebuffer_(prebufferFrames), limit_(limitFrames) {}

  void push(std::span<const uint8_t> samples);
  // Fills `out` (whole frames); silence while filling up, and the last frame
  // held when it runs dry, after which it fills up again.
  void pull(std::span<uint8_t> out);
  size_t framesQueued() const;

 private:
  mutable std::mutex mutex_;
  const int channels_;
  const size_t prebuffer_;
  const size_t limit_;
  std::vector<uint8_t> bytes_;  // the oldest at read_
  size_t read_ = 0;
  bool filling_ = true;
  std::vector<uint8_t> last_ = std::vector<uint8_t>(2, 0x80);
};

class AudioDevice final : public platform::AudioSink {
 public:
  AudioDevice() = default;
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The device opens with the first frames, at their rate and channels;
  // SDL converts to what the hardware takes.
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  // Why no sound is heard, once; empty while all is well.
  const std::string& error() const { return error_; }

 private:
  static void callback(void* self, uint8_t* stream, int length);
  bool open(int channels, uint32_t rateHz);

  uint32_t device_ = 0;
  bool failed_ = false;
  std::string error_;
  std::optional<FormatConverter> format_;
  std::optional<AudioQueue> queue_;
  std::vector<uint8_t> converted_;
};

}  // namespace host
