// Handing the card's frames to the host: format conversion, the queue that
// the audio thread drains, and the realtime audio device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "host/common/audio_convert.h"
#include "host/native/audio_device.h"

namespace {

// outBytes is the input length rescaled to 22,222 Hz mono. For example, 1000 frames at 10,000 Hz
// times 2.2222 gives 2222. At 11,111 Hz, 1000 stereo frames become 2000 mono bytes.
TEST(FormatConverter, KeepsLengthInTime) {
  struct Case {
    const char* name;
    int channels;
    uint32_t rateHz;
    size_t inFrames;
    size_t outBytes;  // in the fixed format: mono, 22,222 Hz
  } cases[] = {
      {"same format passes through", 1, 22222, 1000, 1000},
      {"10,000 Hz: 2.2222 output frames each", 1, 10000, 1000, 2222},
      {"stereo at half the rate", 2, 11111, 1000, 2000},
  };
  for (const Case& c : cases) {
    // The constructor arguments are the output's channel count and rate.
    host::common::FormatConverter f(1, 22222);
    // Every input byte is 0x90, so averaging and resampling must leave every output byte at 0x90.
    // Only the length can vary.
    std::vector<uint8_t> in(c.inFrames * c.channels, 0x90);
    std::vector<uint8_t> out;
    f.convert(in, c.channels, c.rateHz, out);
    EXPECT_EQ(out.size(), c.outBytes) << c.name;
    for (uint8_t b : out) ASSERT_EQ(b, 0x90) << c.name;
  }
}

TEST(FormatConverter, StereoToMonoAveragesAndMonoToStereoDoubles) {
  host::common::FormatConverter toMono(1, 100);
  std::vector<uint8_t> out;
  // Stereo pairs are averaged with halves rounded up: (0x00 + 0xFF) / 2 gives 0x80 and (0x80 +
  // 0x82) / 2 gives 0x81. Going from mono to stereo, each sample is written twice.
  toMono.convert(std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x82}, 2, 100, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x81}));
  host::common::FormatConverter toStereo(2, 100);
  out.clear();
  toStereo.convert(std::vector<uint8_t>{0x10, 0x20}, 1, 100, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x10, 0x20, 0x20}));
}

TEST(AudioQueue, FillsUpHoldsWhenDryAndDropsTheOldest) {
  // The arguments, as the steps below bear out, are one byte per frame, a prebuffer of 4 frames
  // and a limit of 8 frames. With only 3 frames queued the pull returns 0x80 silence. Once a
  // fourth frame arrives, 1, 2, 3 play. Running dry repeats the last frame, 4. Pushing 10 frames
  // into an empty queue exceeds the limit of 8, so only the newest 4 (11 to 14) are kept.
  host::native::AudioQueue q(1, 4, 8);
  std::vector<uint8_t> out(3);
  q.push(std::vector<uint8_t>{1, 2, 3});
  q.pull(out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x80, 0x80})) << "silence while filling up";
  q.push(std::vector<uint8_t>{4});
  q.pull(out);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  q.pull(out);
  EXPECT_EQ(out, (std::vector<uint8_t>{4, 4, 4})) << "dry: the last frame held";
  q.push(std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  EXPECT_EQ(q.framesQueued(), 4u) << "past the limit only the newest prebuffer's worth stays";
  q.pull(out);
  EXPECT_EQ(out, (std::vector<uint8_t>{11, 12, 13}));
}

TEST(AudioQueue, AFadeEndsTheQueuedSoundAndWhatComesNextFollowsIt) {
  // 8-bit: the next 3 of 6 frames kept, falling to the middle (0x80) in
  // quarters; the rest dropped; then the new sound.
  host::native::AudioQueue q(1, 1, 64);
  q.push(std::vector<uint8_t>{0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0});
  // Three frames are kept and scaled toward silence by 3/4, 2/4 and 1/4. The 0x40 distance from
  // 0xC0 to 0x80 gives 0xB0, 0xA0 and 0x90. The other three frames are dropped.
  q.fadeOut(3);
  EXPECT_EQ(q.framesQueued(), 3u);
  q.push(std::vector<uint8_t>{0x10, 0x20});
  std::vector<uint8_t> out(6);
  q.pull(out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xB0, 0xA0, 0x90, 0x10, 0x20, 0x20}))
      << "the faded tail, then the new frames, then the last one held";
  // 16-bit stereo (silence 0): both channels fall toward 0.
  host::native::AudioQueue wide(4, 1, 64, 0);
  // Packs each channel as a little-endian 16-bit sample.
  const auto frame = [](int16_t left, int16_t right) {
    return std::vector<uint8_t>{static_cast<uint8_t>(left), static_cast<uint8_t>(left >> 8),
                                static_cast<uint8_t>(right), static_cast<uint8_t>(right >> 8)};
  };
  std::vector<uint8_t> frames;
  for (int i = 0; i < 4; ++i) {
    const auto f = frame(4000, -4000);
    frames.insert(frames.end(), f.begin(), f.end());
  }
  wide.push(frames);
  wide.fadeOut(1);
  std::vector<uint8_t> one(4);
  wide.pull(one);
  EXPECT_EQ(one, frame(2000, -2000)) << "one frame kept, at half";
  EXPECT_EQ(wide.framesQueued(), 0u);
}

TEST(AudioQueue, TwoThreadsShareOnlyTheQueue) {
  // The producer pushes 200 blocks of 64 two-byte frames while this thread pulls 200 blocks of 48
  // frames at the same time. The checks are that both loops finish and that no more frames are
  // queued than were ever pushed.
  host::native::AudioQueue q(2, 64, 1 << 20);
  std::thread producer([&q] {
    for (int i = 0; i < 200; ++i) q.push(std::vector<uint8_t>(128, static_cast<uint8_t>(i)));
  });
  std::vector<uint8_t> out(96);
  for (int i = 0; i < 200; ++i) q.pull(out);
  producer.join();
  EXPECT_LE(q.framesQueued(), 200u * 64);
}

TEST(AudioDevice, OpensWithTheFirstFramesAndPlaysThem) {
  // The dummy SDL driver needs no sound hardware. It has to be set before the device is
  // constructed.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::native::AudioDevice device;
  std::vector<uint8_t> frames(4096, 0x80);
  // Eight calls of 4096 mono frames at 22,222 Hz. The device opens on the first call, and error()
  // must stay empty throughout.
  for (int i = 0; i < 8; ++i) device.audioFrames(frames, 1, 22222);
  EXPECT_EQ(device.error(), "");
}

}  // namespace
