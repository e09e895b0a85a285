// The show run twice in one process: a second run, after the reset that every
// fresh run takes, must be the first one again, frame for frame and sample for
// sample. A piece of state that the reset forgot carries the first run's end
// into the second and shows up here.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/machine.h"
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
  std::vector<size_t> soundAt;    // the sound's length at every pass end
  // For a run with jumps: which pass of the uninterrupted run each pass is.
  std::vector<size_t> passOf;
  std::vector<uint8_t> sound;
  std::vector<uint64_t> soundFormat;
  std::string console;
  std::vector<uint8_t> textMemory;
  uint32_t ticks = 0;
};

// At the first pass end at or after `tick`: save the machine and the show
// into a slot, or put back what a slot holds.
struct Jump {
  uint32_t tick;
  enum { Save, Restore } action;
  int slot;
};

// One whole run of the program on a fresh machine, as every frontend starts it.
ShowRun runShow(const std::string& keys, std::vector<Jump> jumps = {}) {
  TestMachine t(showFiles());
  SoundCapture sound;
  t.machine.setAudioSink(&sound);
  t.console.keys = keys;
  ShowRun run;
  struct Slot {
    platform::MachineState machine;
    std::shared_ptr<const show::ShowSnapshot> show;
    size_t pass = 0;
  };
  std::array<Slot, 4> slots;
  size_t pass = 0;
  t.observer.onPass = [&] {
    platform::Vga& vga = t.machine.vga;
    std::array<uint8_t, 256 * 3 + 8> dac{};
    for (int i = 0; i < 256; ++i) std::memcpy(&dac[3 * i], vga.dacEntry(i).data(), 3);
    dac[256 * 3] = vga.pixelMask();
    dac[256 * 3 + 1] = vga.mode();
    run.screens.push_back(hashWords(dac, hashWords({vga.videoMemory(), 64000})));
    run.soundAt.push_back(sound.bytes.size());
    run.passOf.push_back(pass++);
    if (jumps.empty() || show::tickTimerState.tickCounter < jumps.front().tick) return;
    Slot& slot = slots[static_cast<size_t>(jumps.front().slot)];
    if (jumps.front().action == Jump::Save) {
      slot.machine = t.machine.saveState();
      slot.show = show::saveShowState();
      slot.pass = pass;
    } else {
      t.machine.restoreState(slot.machine);
      show::restoreShowState(*slot.show);
      pass = slot.pass;
    }
    jumps.erase(jumps.begin());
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

// Saved states put back at later pass ends, back and forward: from each
// restore on, the run is the uninterrupted one from where the state was
// saved, picture for picture and sample for sample, to the same end.
TEST_P(ShowRerun, RestoredStatesGoOnAsTheUninterruptedRun) {
  const Card c = GetParam();
  const ShowRun whole = runShow(c.keys);
  ASSERT_EQ(whole.status, 0) << whole.console;
  const ShowRun jumped = runShow(c.keys, {{1500, Jump::Save, 0},
                                          {3000, Jump::Save, 1},
                                          {3500, Jump::Restore, 0},  // back to 1500
                                          {1800, Jump::Restore, 1},  // on to 3000
                                          {5000, Jump::Save, 2},
                                          {5100, Jump::Restore, 2}});  // to where it stands
  EXPECT_EQ(jumped.status, whole.status);
  EXPECT_EQ(jumped.console, whole.console);
  EXPECT_EQ(jumped.textMemory, whole.textMemory);
  ASSERT_EQ(jumped.passOf.back(), whole.screens.size() - 1) << "the same last pass";
  ASSERT_GT(jumped.screens.size(), whole.screens.size() + 500) << "the jumps happened";

  // The sound the jumped run should have made: the stretches of the whole
  // run's sound between the passes it jumped from and to.
  std::vector<uint8_t> expected;
  size_t from = 0;
  for (size_t i = 0; i < jumped.screens.size(); ++i) {
    const size_t p = jumped.passOf[i];
    ASSERT_EQ(jumped.screens[i], whole.screens[p]) << "pass " << i << " as pass " << p;
    if (i + 1 < jumped.screens.size() && jumped.passOf[i + 1] != p + 1) {
      expected.insert(expected.end(), whole.sound.begin() + static_cast<ptrdiff_t>(from),
                      whole.sound.begin() + static_cast<ptrdiff_t>(whole.soundAt[p]));
      from = whole.soundAt[jumped.passOf[i + 1] - 1];
    }
  }
  expected.insert(expected.end(), whole.sound.begin() + static_cast<ptrdiff_t>(from),
                  whole.sound.end());
  ASSERT_EQ(jumped.sound.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(jumped.sound[i], expected[i]) << "sound byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, ShowRerun,
                         testing::Values(Card{"none", "Q"}, Card{"sb", "142"}, Card{"sbpro", "342"},
                                         Card{"gus", "254"}),
                         [](const testing::TestParamInfo<Card>& card) { return card.param.name; });

}  // namespace
