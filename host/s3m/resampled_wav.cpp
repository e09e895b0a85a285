/*
 * Turns the card's 8-bit unsigned or 16-bit signed frames into floats from -1 to 1, fits them to
 * the channel count fixed by the first frames, and feeds them in chunks through a libsoxr
 * resampler whose output is rounded back to 16-bit little-endian samples and written to the WAV
 * file. A resampler is made on the first frames and again whenever the source rate changes, with
 * the old one drained first; finish drains the last one. Once a resampler call fails, failed_
 * stops all further input and makes finish report false.
 */
#include "host/s3m/resampled_wav.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace host::s3m {

namespace {

// Source frames given to the resampler at a time.
constexpr size_t ChunkFrames = 4096;

// -1 to 1 as a signed 16-bit sample, rounded to the nearest and held to the
// range where the resampler's ringing goes past full scale.
int16_t toSample16(float v) {
  // Scaling by 32768 maps 1.0 to 32768, one past the largest int16, so the clamp holds it at
  // 32767; 0.5 gives 16384 and -1.0 gives -32768.
  const float scaled = std::nearbyint(v * 32768.0f);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

std::unique_ptr<ResampledWav> ResampledWav::create(const std::string& path, uint32_t rateHz,
                                                   std::string& error, uint64_t expectedDataBytes) {
  // The constructor is private, so std::make_unique cannot reach it and plain new is used.
  std::unique_ptr<ResampledWav> writer(new ResampledWav(rateHz));
  // Before any sound the header says mono, so that a silent run still
  // leaves a file that players accept.
  writer->file_.setFormat({1, rateHz, 16});
  if (!writer->file_.open(path, error, expectedDataBytes)) return nullptr;
  return writer;
}

ResampledWav::~ResampledWav() {
  if (resampler_) soxr_delete(resampler_);
}

void ResampledWav::audioFrames(std::span<const uint8_t> samples, int channels,
                               uint32_t frameRateHz) {
  if (channels < 1 || channels > 2) return;
  // A trailing partial frame is dropped so that source holds whole frames only; 5 bytes at 2
  // channels give 4 samples.
  std::vector<float> source(samples.size() / static_cast<size_t>(channels) *
                            static_cast<size_t>(channels));
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<float>(static_cast<int>(samples[i]) - 0x80) / 128.0f;
  take(source, channels, frameRateHz);
}

void ResampledWav::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  // Clearing the low bit keeps an even count, that is, whole stereo frames.
  std::vector<float> source(samples.size() & ~size_t{1});
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(samples[i]) / 32768.0f;
  take(source, 2, frameRateHz);
}

void ResampledWav::take(std::span<const float> source, int sourceChannels, uint32_t sourceRateHz) {
  if (failed_ || sourceRateHz == 0 || source.empty()) return;
  if (channels_ == 0) {
    channels_ = sourceChannels;
    file_.setFormat({static_cast<uint32_t>(channels_), rateHz_, 16});
  }
  if (sourceRateHz != sourceRateHz_) {
    if (resampler_) {
      // The old resampler is drained at its own rate before it is replaced, so the tail it still
      // holds reaches the file.
      resample(0, true);
      soxr_delete(resampler_);
      resampler_ = nullptr;
    }
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(sourceRateHz, rateHz_, static_cast<unsigned>(channels_), &error,
                             nullptr, nullptr, nullptr);
    if (error || !resampler_) {
      failed_ = true;
      return;
    }
    sourceRateHz_ = sourceRateHz;
    // Room for one chunk's output at the rate ratio plus a chunk of slack; 4096 frames from 11111
    // Hz to 48000 Hz give 4096*48000/11111 = 17694 in integer division, plus 4096, so 21790 frames
    // per channel.
    out_.resize(static_cast<size_t>(channels_) *
                (ChunkFrames * rateHz_ / sourceRateHz + ChunkFrames));
  }
  const auto width = static_cast<size_t>(sourceChannels);
  const size_t frames = source.size() / width;
  for (size_t at = 0; at < frames && !failed_; at += ChunkFrames) {
    const size_t n = std::min(ChunkFrames, frames - at);
    in_.resize(n * static_cast<size_t>(channels_));
    for (size_t f = 0; f < n; ++f) {
      const float* frame = &source[(at + f) * width];
      float* into = &in_[f * static_cast<size_t>(channels_)];
      // A matching width is copied; stereo into a mono file is averaged; mono into a stereo file
      // puts the one sample on both sides.
      if (static_cast<int>(width) == channels_) {
        std::copy(frame, frame + width, into);
      } else if (channels_ == 1) {
        into[0] = (frame[0] + frame[1]) / 2;
      } else {
        into[0] = into[1] = frame[0];
      }
    }
    resample(n, false);
  }
}

void ResampledWav::resample(size_t frames, bool end) {
  const size_t capacity = out_.size() / static_cast<size_t>(channels_);
  size_t used = 0;
  for (;;) {
    size_t taken = 0;
    size_t given = 0;
    const float* in = end ? nullptr : in_.data() + used * static_cast<size_t>(channels_);
    // At the end a null input of length 0 asks soxr to flush; capacity is counted in frames, so
    // soxr never writes past out_.
    if (soxr_process(resampler_, in, end ? 0 : frames - used, &taken, out_.data(), capacity,
                     &given)) {
      failed_ = true;
      return;
    }
    used += taken;
    writeOut(given);
    // Until the input is taken and the output no longer fills the buffer;
    // at the end, until nothing more comes out.
    if (end ? given == 0 : (used >= frames && given < capacity) || (taken == 0 && given == 0)) {
      return;
    }
  }
}

void ResampledWav::writeOut(size_t frames) {
  // bytes_ is reused from call to call and resized to two bytes for each sample.
  const size_t samples = frames * static_cast<size_t>(channels_);
  // WAV samples are little-endian.
  bytes_.resize(2 * samples);
  for (size_t i = 0; i < samples; ++i) {
    const auto v = static_cast<uint16_t>(toSample16(out_[i]));
    bytes_[2 * i] = static_cast<uint8_t>(v);
    bytes_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  file_.write(bytes_.data(), bytes_.size());
}

bool ResampledWav::finish() {
  // A second call returns the first result without draining or finishing the file again.
  if (finished_) return !failed_;
  finished_ = true;
  if (resampler_ && !failed_) resample(0, true);
  return file_.finish() && !failed_;
}

}  // namespace host::s3m
