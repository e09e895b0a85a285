#pragma once
// The realtime frontend's sound: the machine's sound card plays on the show's
// thread, in step with machine time, and hands its frames over here; SDL's
// audio thread takes them from a small locked queue. The queue is the only
// thing the two threads share.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/audio_convert.h"
#include "platform/audio_sink.h"
#include "platform/clock.h"

namespace host::native {

// Frames waiting between the card and the audio device. It starts playing
// once `prebufferFrames` have come, so that the card's bursts (one per pass
// of the main loop) do not run it dry, and drops its oldest frames when more
// than `limitFrames` wait (the machine is paced by the queue, so only a
// device that stopped taking frames fills it that far). A frame is
// `frameBytes` bytes; `silence` is the byte it holds before any sound.
class AudioQueue {
 public:
  AudioQueue(int frameBytes, size_t prebufferFrames, size_t limitFrames, uint8_t silence = 0x80)
      : channels_(frameBytes),
        prebuffer_(prebufferFrames),
        limit_(limitFrames),
        silence_(silence),
        last_(static_cast<size_t>(frameBytes), silence) {}

  void push(std::span<const uint8_t> samples);
  // Fills `out` (whole frames); silence while filling up, and the last frame
  // held when it runs dry, after which it fills up again.
  void pull(std::span<uint8_t> out);
  size_t framesQueued() const;
  // Waits until at most `frames` are queued, or until `deadline`; true when
  // the queue has come down that far.
  bool waitUntilQueuedAtMost(size_t frames, std::chrono::steady_clock::time_point deadline);
  // How often the device found it empty.
  uint32_t underruns() const;
  // Keeps only the next `frames` frames, fading them out to silence: sound
  // that is no longer wanted ends in a short fade instead of a click, and
  // nothing of it plays after; what is pushed next follows the fade.
  // Samples are 8-bit unsigned, or 16-bit signed when the queue's silence
  // is 0.
  void fadeOut(size_t frames);

 private:
  size_t queuedLocked() const { return (bytes_.size() - read_) / static_cast<size_t>(channels_); }

  mutable std::mutex mutex_;
  std::condition_variable pulled_;
  uint32_t underruns_ = 0;
  const int channels_;
  const size_t prebuffer_;
  const size_t limit_;
  const uint8_t silence_;
  std::vector<uint8_t> bytes_;  // the oldest at read_
  size_t read_ = 0;
  bool filling_ = true;
  std::vector<uint8_t> last_;
};

// The host's audio output. It also paces the machine while sound plays
// (platform::AudioPace): the machine keeps a little ahead of what is heard.
// Volume and mute apply here, at the host's output, never in the card.
class AudioDevice final : public platform::AudioSink, public platform::AudioPace {
 public:
  AudioDevice() = default;
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The device opens with the first frames, at their rate and channels, in
  // 8 or 16 bits as they come; SDL converts to what the hardware takes.
  // Frames of the other width are converted to the device's.
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override;
  // Why no sound is heard, once; empty while all is well.
  const std::string& error() const { return error_; }
  // Frames waiting for the device (0 before it opens), at the rate of the
  // frames it opened with.
  size_t framesQueued() const { return queue_ ? queue_->framesQueued() : 0; }

  bool pacing() const override { return queue_.has_value() && !failed_; }
  bool waitUntilQueuedAtMost(std::chrono::steady_clock::time_point deadline) override;
  int64_t queuedNs() const override;
  int64_t leadNs() const override;
  // From a frame's making to its being heard, about.
  int64_t latencyNs() const { return queuedNs() + bufferNs_; }

  // 0..100 percent of the card's level; mute silences without losing it.
  void setVolume(int percent) { volume_ = percent < 0 ? 0 : percent > 100 ? 100 : percent; }
  int volume() const { return volume_; }
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // A paused device takes nothing and plays silence.
  void setPaused(bool paused);
  // The sound queued so far ends with a fade of about `fadeNs`; what comes
  // after is heard once the queue has filled up again: a jump in the show.
  void fadeOutQueued(int64_t fadeNs);

 private:
  static void callback(void* self, uint8_t* stream, int length);
  bool open(int channels, uint32_t rateHz, bool wide);
  void applyVolume(std::span<uint8_t> stream) const;

  uint32_t device_ = 0;
  uint32_t rateHz_ = 0;
  int64_t bufferNs_ = 0;
  bool wide_ = false;
  std::atomic<int> volume_{100};
  std::atomic<bool> muted_{false};
  bool failed_ = false;
  std::string error_;
  std::optional<common::FormatConverter> format_;        // an 8-bit device
  std::optional<common::Stereo16Converter> wideFormat_;  // a 16-bit stereo device
  std::optional<AudioQueue> queue_;
  std::vector<uint8_t> converted_;
  std::vector<int16_t> wideConverted_;
  std::vector<int16_t> widened_;
  std::vector<uint8_t> narrowed_;
};

}  // namespace host::native
