/*
 * Carries the machine's sound to an SDL audio device through AudioQueue, a mutex-guarded byte
 * queue that the show thread pushes into and SDL's callback pulls from. AudioDevice opens lazily
 * with the first batch of frames. 8-bit frames open an unsigned 8-bit device with their own
 * channel count, and 16-bit frames open a signed 16-bit stereo device. Later batches of the other
 * width are converted to match the device. Through AudioPace the machine waits until the queue
 * drains to a lead time, which grows with each underrun. Volume and mute are applied in the
 * callback, after the pull.
 */
#include "host/native/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace host::native {

namespace {
// SDL's own buffer: about 23 ms (512 frames at 22,222 Hz), a size a busy
// desktop's scheduler keeps up with.
constexpr int64_t DeviceBufferNs = 23'000'000;
// Playing starts, and starts again after running dry, with 60 ms queued.
constexpr int64_t PrebufferNs = 60'000'000;
// Only a device that stopped taking frames lets a second pile up.
constexpr int64_t LimitNs = 1'000'000'000;
// The sound the machine keeps ready ahead of the listener: 60 ms, and 30 ms
// more after each time the device ran dry (a machine busier than it
// looked), up to a quarter of a second. With the device's buffer on top the
// sound is heard about 85 ms after it is made; the show is not interactive.
constexpr int64_t BaseLeadNs = 60'000'000;
constexpr int64_t LeadStepNs = 30'000'000;
constexpr int64_t MaxLeadNs = 250'000'000;

size_t framesIn(int64_t ns, uint32_t rateHz) {
  // For example, 60 ms at 22,222 Hz gives 1,333 frames.
  return static_cast<size_t>(ns * rateHz / 1'000'000'000);
}

// The power of two nearest above the frames of `ns`.
Uint16 bufferFrames(uint32_t rateHz) {
  // Doubles from 64 up to a cap of 8192. At 22,222 Hz, 23 ms is 511 frames, so the loop stops at
  // 512.
  Uint16 frames = 64;
  while (frames < framesIn(DeviceBufferNs, rateHz) && frames < 8192) frames *= 2;
  return frames;
}
}  // namespace

void AudioQueue::push(std::span<const uint8_t> samples) {
  std::lock_guard lock(mutex_);
  // Compacts only once the consumed prefix is at least half the vector, so the erase is not paid
  // on every push.
  if (read_ > 0 && read_ * 2 >= bytes_.size()) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  bytes_.insert(bytes_.end(), samples.begin(), samples.end());
  // channels_ holds bytes per frame, which is 4 for the 16-bit stereo queue.
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t queued = queuedLocked();
  // Past the limit, the oldest frames are skipped so that exactly prebuffer_ frames remain. With a
  // limit of 22,222 and a prebuffer of 1,333, a queue of 22,300 frames skips 20,967 and keeps
  // 1,333.
  if (queued > limit_) read_ += (queued - prebuffer_) * frameBytes;
}

void AudioQueue::fadeOut(size_t frames) {
  std::lock_guard lock(mutex_);
  const size_t frameBytes = static_cast<size_t>(channels_);
  // Everything after the kept frames is erased, so nothing queued beyond the fade plays.
  const size_t keep = std::min(frames, queuedLocked());
  bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(read_ + keep * frameBytes),
               bytes_.end());
  const bool wide = silence_ == 0;
  for (size_t f = 0; f < keep; ++f) {
    // From full level to silence over the frames kept.
    const int64_t weight = static_cast<int64_t>(keep - f);
    uint8_t* frame = bytes_.data() + read_ + f * frameBytes;
    if (wide) {
      for (size_t s = 0; s + 1 < frameBytes; s += 2) {
        const int16_t v = static_cast<int16_t>(frame[s] | frame[s + 1] << 8);
        const auto faded = static_cast<uint16_t>(v * weight / static_cast<int64_t>(keep + 1));
        frame[s] = static_cast<uint8_t>(faded);
        frame[s + 1] = static_cast<uint8_t>(faded >> 8);
      }
    } else {
      for (size_t s = 0; s < frameBytes; ++s) {
        frame[s] = static_cast<uint8_t>(0x80 + (frame[s] - 0x80) * weight /
                                                   static_cast<int64_t>(keep + 1));
      }
    }
  }
  // If the queue runs dry before another frame is pulled, the gap is filled with silence instead
  // of the frame last played.
  std::fill(last_.begin(), last_.end(), silence_);
  // Wakes any pacing waiter, because the queue just shrank.
  pulled_.notify_all();
}

void AudioQueue::pull(std::span<uint8_t> out) {
  std::lock_guard lock(mutex_);
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t available = bytes_.size() - read_;
  // After running dry, playing resumes only once prebuffer_ frames wait; until then the output is
  // the held frame.
  if (filling_ && available / frameBytes >= prebuffer_) filling_ = false;
  size_t n = 0;
  if (!filling_) {
    // Only whole frames are copied.
    n = std::min(out.size(), available) / frameBytes * frameBytes;
    std::memcpy(out.data(), bytes_.data() + read_, n);
    read_ += n;
    if (n >= frameBytes) std::memcpy(last_.data(), out.data() + n - frameBytes, frameBytes);
    // Any short pull counts as an underrun and re-enters filling, which also raises leadNs.
    if (n < out.size()) {  // ran dry
      filling_ = true;
      ++underruns_;
    }
  }
  // The rest of the buffer repeats the last frame played, or the silence frame before any has
  // played, which holds the level instead of dropping it.
  for (size_t i = n; i < out.size(); ++i) out[i] = last_[(i - n) % frameBytes];
  pulled_.notify_all();
}

size_t AudioQueue::framesQueued() const {
  std::lock_guard lock(mutex_);
  return queuedLocked();
}

uint32_t AudioQueue::underruns() const {
  std::lock_guard lock(mutex_);
  return underruns_;
}

bool AudioQueue::waitUntilQueuedAtMost(size_t frames,
                                       std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The predicate is checked again each time pull or fadeOut notifies.
  return pulled_.wait_until(lock, deadline, [&] { return queuedLocked() <= frames; });
}

AudioDevice::~AudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool AudioDevice::open(int channels, uint32_t rateHz, bool wide) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program handles Ctrl+C itself
  // The audio subsystem is started only if it is not already running.
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("cannot start the audio system (") + SDL_GetError() + "); no sound";
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rateHz);
  rateHz_ = rateHz;
  wide_ = wide;
  const size_t prebuffer = framesIn(PrebufferNs, rateHz);
  const size_t limit = framesIn(LimitNs, rateHz);
  want.samples = bufferFrames(rateHz);
  if (wide) {
    // The 16-bit queue's frames are 4 bytes, two 16-bit channels, and its silence byte is 0.
    queue_.emplace(4, prebuffer, limit, 0);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
  } else {
    queue_.emplace(channels, prebuffer, limit);
    want.format = AUDIO_U8;
    want.channels = static_cast<Uint8>(channels);
  }
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = std::string("cannot open an audio device (") + SDL_GetError() + "); no sound";
    queue_.reset();
    return false;
  }
  // Uses the buffer size SDL actually granted, which may differ from the request.
  bufferNs_ = int64_t{have.samples} * 1'000'000'000 / rateHz;
  // SDL opens devices paused; from here on the callback pulls, giving the held frame until the
  // prebuffer fills.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::callback(void* self, uint8_t* stream, int length) {
  AudioDevice& device = *static_cast<AudioDevice*>(self);
  const std::span<uint8_t> out(stream, static_cast<size_t>(length));
  // Runs on SDL's audio thread; open sets queue_ before the device exists, so it is present here.
  device.queue_->pull(out);
  device.applyVolume(out);
}

void AudioDevice::applyVolume(std::span<uint8_t> stream) const {
  const int gain = muted_ ? 0 : volume_.load();
  // At full volume the stream is left untouched.
  if (gain == 100) return;
  if (wide_) {
    for (size_t i = 0; i + 1 < stream.size(); i += 2) {
      int16_t sample;
      std::memcpy(&sample, &stream[i], 2);
      // Integer scaling keeps the sign; for example, -20000 at 50% becomes -10000.
      sample = static_cast<int16_t>(sample * gain / 100);
      std::memcpy(&stream[i], &sample, 2);
    }
  } else {
    // Unsigned samples scale around the 0x80 midpoint; for example, 0xC0 at 50% becomes 0xA0.
    for (uint8_t& sample : stream)
      sample = static_cast<uint8_t>(0x80 + (sample - 0x80) * gain / 100);
  }
}

int64_t AudioDevice::leadNs() const {
  if (!queue_) return BaseLeadNs;
  // 60 ms plus 30 ms per underrun, capped at 250 ms; after two underruns the lead is 120 ms.
  return std::min(MaxLeadNs, BaseLeadNs + LeadStepNs * queue_->underruns());
}

bool AudioDevice::waitUntilQueuedAtMost(std::chrono::steady_clock::time_point deadline) {
  if (!pacing()) return true;
  // The lead is turned into frames at the device's rate, and the wait lasts until the queue is no
  // longer than that.
  return queue_->waitUntilQueuedAtMost(framesIn(leadNs(), rateHz_), deadline);
}

int64_t AudioDevice::queuedNs() const {
  if (!pacing()) return 0;
  return static_cast<int64_t>(queue_->framesQueued()) * 1'000'000'000 / rateHz_;
}

void AudioDevice::setPaused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::fadeOutQueued(int64_t fadeNs) {
  if (!queue_ || rateHz_ == 0) return;
  queue_->fadeOut(static_cast<size_t>(fadeNs * rateHz_ / 1'000'000'000));
}

void AudioDevice::audioFrames(std::span<const uint8_t> samples, int channels,
                              uint32_t frameRateHz) {
  // Once opening has failed, every later batch is dropped.
  if (failed_) return;
  // A device already opened as 16-bit widens these frames and takes the 16-bit path.
  if (wideFormat_) {
    widened_.clear();
    common::widenFrames(samples, channels, widened_);
    audioFrames16(widened_, frameRateHz);
    return;
  }
  if (!format_) {
    // The first 8-bit batch fixes the device's channel count and rate.
    format_.emplace(channels, frameRateHz);
    if (!open(channels, frameRateHz, false)) {
      failed_ = true;
      return;
    }
  }
  converted_.clear();
  format_->convert(samples, channels, frameRateHz, converted_);
  queue_->push(converted_);
}

void AudioDevice::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  if (failed_) return;
  // A device already opened as 8-bit narrows these frames to 8-bit stereo and takes the 8-bit
  // path.
  if (format_) {
    narrowed_.clear();
    common::narrowFrames(samples, narrowed_);
    audioFrames(narrowed_, 2, frameRateHz);
    return;
  }
  if (!wideFormat_) {
    wideFormat_.emplace(frameRateHz);
    if (!open(2, frameRateHz, true)) {
      failed_ = true;
      return;
    }
  }
  wideConverted_.clear();
  wideFormat_->convert(samples, frameRateHz, wideConverted_);
  // The device takes the frames in the host's byte order, as they lie.
  queue_->push({reinterpret_cast<const uint8_t*>(wideConverted_.data()),
                wideConverted_.size() * sizeof(int16_t)});
}

}  // namespace host::native
