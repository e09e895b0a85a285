// The show run twice in one process: a second run, after the reset that every
// fresh run takes, must be the first one again, frame for frame and sample for
// sample. A piece of state that the reset forgot carries the first run's end
// into the second and shows up here.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "show/program.h"
#include "show/tick_timer.h"
#include "test_machine.h"

namespace {

using testing_support::showFiles;
using testing_support::TestMachine;

// A hash of the bytes, eight at a time (the length a multiple of 8).
uint64_t hashWords(std::span<const uint8_t> bytes, uint64_t hash = 0x9E3779B97F4A7C15u) {
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  return hash;
}

struct SoundCapture final : platform::AudioSink {
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t rateHz) override {
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    format.push_back(static_cast<uint64_t>(channels) << 32 | rateHz);
  }
  void audioFrames16(std::span<const int16_t> samples, uint32_t rateHz) override {
    const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), raw, raw + samples.size_bytes());
    format.push_back(uint64_t{16} << 32 | rateHz);
  }
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> format;
};

struct ShowRun {
  int status = -1;
  std::vector<uint64_t> screens;  // video memory and the DAC, hashed, at every pass end
  std::vector<uint8_t> sound;
  std::vector<uint64_t> soundFormat;
  std::string console;
  std::vector<uint8_t> textMemory;
  uint32_t ticks = 0;
};

// One whole run of the program on a fresh machine, as every frontend starts it.
ShowRun runShow(const std::string& keys) {
  TestMachine t(showFiles());
  SoundCapture sound;
  t.machine.setAudioSink(&sound);
  t.console.keys = keys;
  ShowRun run;
  t.observer.onPass = [&] {
    platform::Vga& vga = t.machine.vga;
    std::array<uint8_t, 256 * 3 + 8> dac{};
    for (int i = 0; i < 256; ++i) std::memcpy(&dac[3 * i], vga.dacEntry(i).data(), 3);
    dac[256 * 3] = vga.pixelMask();
    dac[256 * 3 + 1] = vga.mode();
    run.screens.push_back(hashWords(dac, hashWords({vga.videoMemory(), 64000})));
  };
  run.status = t.machine.run(show::programEntry);
  t.machine.setAudioSink(nullptr);
  run.sound = std::move(sound.bytes);
  run.soundFormat = std::move(sound.format);
  run.console = t.console.output;
  const uint8_t* text = t.machine.vga.textMemory();
  run.textMemory.assign(text, text + 80 * 25 * 2);
  run.ticks = show::tickTimerState.tickCounter;
  return run;
}

struct Card {
  const char* name;
  // The answers to the sound card question for the machine's cards: Sound
  // Blaster at IRQ 7, port 220h; Gravis Ultrasound at IRQ 11, port 240h.
  const char* keys;
};

class ShowRerun : public testing::TestWithParam<Card> {};

TEST_P(ShowRerun, SecondRunInTheSameProcessIsTheFirstAgain) {
  const Card c = GetParam();
  {
    const ShowRun first = runShow(c.keys);
    const ShowRun second = runShow(c.keys);
    ASSERT_EQ(first.status, 0) << first.console;
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(first.ticks, 6100u);
    EXPECT_EQ(second.ticks, first.ticks);
    ASSERT_EQ(second.screens.size(), first.screens.size());
    for (size_t pass = 0; pass < first.screens.size(); ++pass) {
      ASSERT_EQ(second.screens[pass], first.screens[pass]) << "screen of pass " << pass;
    }
    EXPECT_EQ(std::string(c.name) == "none", first.sound.empty());
    ASSERT_EQ(second.sound.size(), first.sound.size());
    for (size_t i = 0; i < first.sound.size(); ++i) {
      ASSERT_EQ(second.sound[i], first.sound[i]) << "sound byte " << i;
    }
    EXPECT_EQ(second.soundFormat, first.soundFormat);
    EXPECT_EQ(second.console, first.console);
    EXPECT_EQ(second.textMemory, first.textMemory) << "the text screen with the digits";
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, ShowRerun,
                         testing::Values(Card{"none", "Q"}, Card{"sb", "142"}, Card{"sbpro", "342"},
                                         Card{"gus", "254"}),
                         [](const testing::TestParamInfo<Card>& card) { return card.param.name; });

}  // namespace
