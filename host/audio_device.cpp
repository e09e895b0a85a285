/*
 * Hands the card's frames to SDL. The first call to audioFrames or audioFrames16 opens the device
 * with that call's rate and channels, and converted bytes go into the locked AudioQueue, which
 * callback drains on SDL's audio thread. Once one path has opened the device, frames arriving
 * through the other are widened or narrowed and sent down the open path. A failed open sets
 * failed_, after which every call returns at once.
 */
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
// More than 5,120 frames waiting, about 230 ms at 22,222 Hz, cuts the queue back to 1,024.
constexpr size_t LimitFrames = PrebufferFrames + 4096;
// The rate those counts are meant for.
constexpr size_t BaseRateHz = 22222;
}  // namespace

void widenFrames(std::span<const uint8_t> samples, int channels, std::vector<int16_t>& out) {
  if (channels < 1 || channels > 2) return;
  const size_t step = static_cast<size_t>(channels);
  for (size_t i = 0; i + step <= samples.size(); i += step) {
    // 0x80 is the unsigned midpoint: 0xFF becomes 127 * 256 = 32,512 and 0x00 becomes -32,768;
    // mono is written to both sides.
    const auto left = static_cast<int16_t>((samples[i] - 0x80) * 256);
    out.push_back(left);
    out.push_back(channels == 2 ? static_cast<int16_t>((samples[i + 1] - 0x80) * 256) : left);
  }
}

void narrowFrames(std::span<const int16_t> samples, std::vector<uint8_t>& out) {
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    // The high byte moved back to unsigned: -32,768 >> 8 is -128, plus 0x80 gives 0.
    out.push_back(static_cast<uint8_t>((samples[i] >> 8) + 0x80));
    out.push_back(static_cast<uint8_t>((samples[i + 1] >> 8) + 0x80));
  }
}

void AudioQueue::push(std::span<const uint8_t> samples) {
  std::lock_guard lock(mutex_);
  // Compacts only once the consumed bytes are at least half the vector, so the erase's cost is
  // spread over the bytes already read.
  if (read_ > 0 && read_ * 2 >= bytes_.size()) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  bytes_.insert(bytes_.end(), samples.begin(), samples.end());
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t queued = (bytes_.size() - read_) / frameBytes;
  // Skips the oldest so exactly prebuffer_ frames remain: 6,000 queued against a limit of 5,120
  // skips 4,976.
  if (queued > limit_) read_ += (queued - prebuffer_) * frameBytes;
}

void AudioQueue::pull(std::span<uint8_t> out) {
  std::lock_guard lock(mutex_);
  const size_t frameBytes = static_cast<size_t>(channels_);
  const size_t available = bytes_.size() - read_;
  // While filling, nothing plays until prebuffer_ frames are waiting.
  if (filling_ && available / frameBytes >= prebuffer_) filling_ = false;
  size_t n = 0;
  if (!filling_) {
    // Only whole frames are taken, so the channels never swap.
    n = std::min(out.size(), available) / frameBytes * frameBytes;
    std::memcpy(out.data(), bytes_.data() + read_, n);
    read_ += n;
    // Keeps the last frame played so that a shortfall repeats it.
    if (n >= frameBytes) std::memcpy(last_.data(), out.data() + n - frameBytes, frameBytes);
    if (n < out.size()) filling_ = true;  // ran dry
  }
  // Pads the rest of out, byte by byte, with the held frame.
  for (size_t i = n; i < out.size(); ++i) out[i] = last_[(i - n) % frameBytes];
}

size_t AudioQueue::framesQueued() const {
  std::lock_guard lock(mutex_);
  return (bytes_.size() - read_) / static_cast<size_t>(channels_);
}

AudioDevice::~AudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool AudioDevice::open(int channels, uint32_t rateHz, bool wide) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program handles Ctrl+C itself
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("cannot start the audio system (") + SDL_GetError() + "); no sound";
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rateHz);
  if (wide) {
    // The same lengths in time as at the 8-bit cards' rate.
    const size_t prebuffer = PrebufferFrames * rateHz / BaseRateHz;
    // Four-byte frames, two 16-bit channels; at 44,444 Hz the prebuffer is 2,048 frames and the
    // limit 2,048 + 8,192.
    queue_.emplace(4, prebuffer, prebuffer + (LimitFrames - PrebufferFrames) * rateHz / BaseRateHz,
                   0);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(DeviceBufferFrames * 2);
  } else {
    queue_.emplace(channels, PrebufferFrames, LimitFrames);
    want.format = AUDIO_U8;
    want.channels = static_cast<Uint8>(channels);
    want.samples = DeviceBufferFrames;
  }
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With no changes allowed, SDL converts from want to what the hardware takes, so have is not
  // read.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = std::string("cannot open an audio device (") + SDL_GetError() + "); no sound";
    return false;
  }
  // Unpausing starts callback on SDL's audio thread.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::callback(void* self, uint8_t* stream, int length) {
  // Runs on SDL's thread; the queue's mutex is all that guards the exchange.
  static_cast<AudioDevice*>(self)->queue_->pull({stream, static_cast<size_t>(length)});
}

void AudioDevice::audioFrames(std::span<const uint8_t> samples, int channels,
                              uint32_t frameRateHz) {
  if (failed_) return;
  // The 16-bit path owns the device: widen to stereo and send the frames there.
  if (wideFormat_) {
    widened_.clear();
    widenFrames(samples, channels, widened_);
    audioFrames16(widened_, frameRateHz);
    return;
  }
  // The first 8-bit frames fix the output channels and rate, for both the converter and the
  // device.
  if (!format_) {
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
  // The 8-bit path owns the device: narrow to 8-bit stereo and send the frames there.
  if (format_) {
    narrowed_.clear();
    narrowFrames(samples, narrowed_);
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

}  // namespace host
