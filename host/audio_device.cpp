#include "host/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {
// SDL's own buffer: 256 frames, 11.5 ms at 22,222 Hz.
constexpr Uint16 DeviceBufferFrames = 256;
// About 46 ms at 22,222 Hz: two passes of the main loop at 70 a second, with
// room for a slow one. The ring of the sound card itself lags 184 ms.
constexpr size_t PrebufferFrames = 1024;
constexpr size_t LimitFrames = PrebufferFrames + 4096;
}  // namespace

void AudioQueue::push(std::span<const uint8_t> samples) {
  std::lock_guard lock(mutex_);
  if (read_ > 0 && read_ * 2 >= bytes_.size()) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  bytes_.insert(bytes_.end(), samples.begin(), samples.end());
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t queued = (bytes_.size() - read_) / frameBytes;
  if (queued > limit_) read_ += (queued - prebuffer_) * frameBytes;
}

void AudioQueue::pull(std::span<uint8_t> out) {
  std::lock_guard lock(mutex_);
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t available = bytes_.size() - read_;
  if (filling_ && available / frameBytes >= prebuffer_) filling_ = false;
  size_t n = 0;
  if (!filling_) {
    n = std::min(out.size(), available) / frameBytes * frameBytes;
    std::memcpy(out.data(), bytes_.data() + read_, n);
    read_ += n;
    if (n >= frameBytes) std::memcpy(last_.data(), out.data() + n - frameBytes, frameBytes);
    if (n < out.size()) filling_ = true;  // ran dry
  }
  for (size_t i = n; i < out.size(); ++i) out[i] = last_[(i - n) % frameBytes];
}

size_t AudioQueue::framesQueued() const {
  std::lock_guard lock(mutex_);
  return (bytes_.size() - read_) / static_cast<size_t>(channels_);
}

AudioDevice::~AudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool AudioDevice::open(int channels, uint32_t rateHz) {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("cannot start the audio system (") + SDL_GetError() + "); no sound";
    return false;
  }
  queue_.emplace(channels, PrebufferFrames, LimitFrames);
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rateHz);
  want.format = AUDIO_U8;
  want.channels = static_cast<Uint8>(channels);
  want.samples = DeviceBufferFrames;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = std::string("cannot open an audio device (") + SDL_GetError() + "); no sound";
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::callback(void* self, uint8_t* stream, int length) {
  static_cast<AudioDevice*>(self)->queue_->pull({stream, static_cast<size_t>(length)});
}

void AudioDevice::audioFrames(std::span<const uint8_t> samples, int channels,
                              uint32_t frameRateHz) {
  if (failed_) return;
  if (!format_) {
    format_.emplace(channels, frameRateHz);
    if (!open(channels, frameRateHz)) {
      failed_ = true;
      return;
    }
  }
  converted_.clear();
  format_->convert(samples, channels, frameRateHz, converted_);
  queue_->push(converted_);
}

}  // namespace host
