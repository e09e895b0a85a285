// The Gravis Ultrasound output on the machine's GF1: the sample upload, the
// voice operations, the tick timer, the pans at start-up, and the same
// module played through both outputs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/extender.h"
#include "sound/gus_output.h"
#include "sound_test_support.h"

namespace {

using player_test::ModuleBuilder;
using player_test::TestInstrument;
using sound::Command;
using sound::PlayerCommand;
using sound_test::SoundMachine;

// These are the port and IRQ given to every GUS init in this file.
constexpr uint16_t GusPort = 0x240;
constexpr uint8_t GusIrq = 11;

// Every 16-bit frame the GF1 plays.
class WideSink final : public platform::AudioSink {
 public:
  // 8-bit frames would mean the GF1 sent its output down the wrong path, so any call fails the
  // test.
  void audioFrames(std::span<const uint8_t>, int, uint32_t) override { ADD_FAILURE(); }
  void audioFrames16(std::span<const int16_t> samples, uint32_t rateHz) override {
    // The samples arrive as interleaved left/right pairs, and the rate kept is the one from the
    // last call.
    frames.insert(frames.end(), samples.begin(), samples.end());
    frameRateHz = rateHz;
  }
  std::vector<int16_t> frames;  // left, right
  uint32_t frameRateHz = 0;
};

// Byte k holds k * 5 + 3, wrapped to 8 bits, so any uploaded byte can be predicted from its index
// alone.
TestInstrument instrument(size_t length, bool loops, uint32_t loopStart, uint32_t loopEnd) {
  TestInstrument i;
  i.sample.resize(length);
  for (size_t k = 0; k < length; ++k) i.sample[k] = static_cast<uint8_t>(k * 5 + 3);
  i.loops = loops;
  i.loopStart = loopStart;
  i.loopEnd = loopEnd;
  return i;
}

bool initGus(SoundMachine& m) {
  return m.init(sound::GravisUltrasound, GusPort, GusIrq);
}

// The expected addresses are absolute in GF1 memory. For example, instrument 2 starts at 672, so
// its loop point 20 and length 64 become 692 and 736. The one-shot instrument 3 starts at 1280,
// its loop start equals its start, and its end is 1280 + 300 = 1580. Mode 8 appears only for the
// sample that really loops.
TEST(GusOutput, UploadAddressesAndVoiceModes) {
  ModuleBuilder b;
  b.instruments = {instrument(100, true, 10, 50), instrument(0, false, 0, 0),
                   instrument(64, true, 20, 20), instrument(300, false, 0, 0)};
  struct Case {
    const char* name;
    uint32_t start, loopStart, end;
    uint16_t mode;
  } cases[] = {
      {"looping sample at 0", 0, 10, 50, 8},
      // 100 + 512 bytes copied: the next sample at the multiple of 32 above.
      {"empty sample: no memory, addresses not offset", 0, 0, 0, 0},
      {"equal loop points: one-shot to the sample's end", 672, 692, 736, 0},
      {"one-shot", 1280, 1280, 1580, 0},
  };
  SoundMachine m;
  ASSERT_TRUE(initGus(m));
  ASSERT_TRUE(m.load(b));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(sound::gusState.gusInstruments.sampleStart[i], c.start) << c.name;
    EXPECT_EQ(sound::gusState.gusInstruments.loopStart[i], c.loopStart) << c.name;
    EXPECT_EQ(sound::gusState.gusInstruments.sampleEnd[i], c.end) << c.name;
    EXPECT_EQ(sound::gusState.gusInstruments.voiceMode[i], c.mode) << c.name;
  }
  // The bytes, made signed, and the continuation after the sample.
  const platform::Gf1& gf1 = m.t.machine.gf1;
  const player_test::BuiltModule built = b.build();
  // This checks the 100 sample bytes and the 512 after them. Each DRAM byte must equal the module
  // byte plus 0x80, wrapped to 8 bits.
  for (uint32_t k = 0; k < 100 + 512; ++k) {
    ASSERT_EQ(gf1.dram(k), static_cast<uint8_t>(built.bytes[built.sampleStart[0] + k] + 0x80))
        << "byte " << k;
  }
  // Byte 5 of instrument 3 at 1280 is 5 * 5 + 3 = 28, and adding 0x80 gives 156.
  EXPECT_EQ(gf1.dram(1280 + 5), static_cast<uint8_t>(5 * 5 + 3 + 0x80));
}

// The voice registers hold addresses shifted left by 9. Instruments 50 and 254 lie beyond the two
// loaded ones and get zero addresses and control 0. Even so, the sample position 7 still reaches
// the voice position.
TEST(GusOutput, StartVoiceOnEmptyAndUnknownInstruments) {
  ModuleBuilder b;
  b.instruments = {instrument(100, true, 10, 50), instrument(0, false, 0, 0)};
  SoundMachine m;
  ASSERT_TRUE(initGus(m));
  ASSERT_TRUE(m.load(b));
  struct Case {
    const char* name;
    uint8_t instrument;
    uint32_t samplePos;
    uint32_t position, start, end;
    uint8_t control;
  } cases[] = {
      {"looping sample", 0, 0, 0, 10, 50, 8},
      {"with a sample offset", 0, 30, 30, 10, 50, 8},
      {"empty sample: address 0, end 0", 1, 0, 0, 0, 0, 0},
      {"beyond the module's instruments", 50, 0, 0, 0, 0, 0},
      {"beyond the tables", 254, 7, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sound::gusOutput.gusStartVoice(2, c.instrument, c.samplePos);
    const platform::Gf1::Voice& v = m.t.machine.gf1.voice(2);
    EXPECT_EQ(v.position, c.position << 9) << c.name;
    EXPECT_EQ(v.start, c.start << 9) << c.name;
    EXPECT_EQ(v.end, c.end << 9) << c.name;
    EXPECT_EQ(v.control, c.control) << c.name;
  }
  sound::gusOutput.gusStopVoice(2);
  // Stopping sets both low bits of the voice control.
  EXPECT_EQ(m.t.machine.gf1.voice(2).control & 3, 3) << "stopped";
  sound::gusOutput.gusSetPeriod(2, 1712);
  // The frequency register takes 371882 divided by the period, in integer division: 217 for 1712.
  EXPECT_EQ(m.t.machine.gf1.voice(2).frequency, 371882 / 1712);
  sound::gusOutput.gusSetPeriod(2, 0);
  EXPECT_EQ(m.t.machine.gf1.voice(2).frequency, 371882 / 1712) << "period 0 changes nothing";
}

// The ramp runs from the high byte of the current volume to the high byte of the target. For
// example, 0x1770 up to 0xEF40 gives start 0x17, end 0xEF and control 0. Going down sets control
// 0x40, with the lower byte still in rampStart. When both high bytes are 0xC0, control 3 stops the
// ramp, and the volume stays at 0xC05.
TEST(GusOutput, SetVolumeRampsFromTheCurrentLevel) {
  struct Case {
    const char* name;
    uint16_t current, level;
    uint8_t rampStart, rampEnd, control;
    uint16_t volumeAfter;  // 12-bit, once the ramp has run
  } cases[] = {
      {"up from silence", 0x1770, 0xEF40, 0x17, 0xEF, 0x00, 0xEF0},
      {"down to silence", 0xEF40, 0x1770, 0x17, 0xEF, 0x40, 0x170},
      {"down to a note cut", 0xC050, 0x4E20, 0x4E, 0xC0, 0x40, 0x4E0},
      {"same high byte: the ramp only stops", 0xC050, 0xC080, 0x00, 0x00, 0x03, 0xC05},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    ASSERT_TRUE(initGus(m));
    // Voice 1 gets a known current volume and cleared ramp bytes, so gusSetVolume starts from a
    // level the case controls.
    sound::gusSelectVoice(1);
    sound::gusWrite16(sound::GusCurrentVolume, c.current);
    sound::gusWrite8(sound::GusRampStart, 0);
    sound::gusWrite8(sound::GusRampEnd, 0);
    sound::gusOutput.gusSetVolume(1, c.level);
    const platform::Gf1::Voice& v = m.t.machine.gf1.voice(1);
    EXPECT_EQ(v.rampStart, c.rampStart) << c.name;
    EXPECT_EQ(v.rampEnd, c.rampEnd) << c.name;
    EXPECT_EQ(v.volumeControl, c.control) << c.name;
    // The ramp rate is only written when a ramp is actually started.
    if (c.control != 3) {
      EXPECT_EQ(v.rampRate, 0x3F) << c.name;
    }
    m.runFor(5'000'000);  // 190 frames: any ramp of the fastest rate is over
    // Once a ramp ends, the 12-bit volume is the end byte times 16, for example 0xEF becomes
    // 0xEF0.
    EXPECT_EQ(v.volume, c.volumeAfter) << c.name;
  }
}

// Worked cases: at 102 Hz, 12500 / 204 = 61, which gives 62 * 80 us. At 56 Hz, 12500 / 112 = 111,
// which gives 112 * 80 us. At 25 Hz, q = 250, which gives 251 * 80 us.
TEST(GusOutput, TickRateSetsTheTimerPeriod) {
  struct Case {
    uint32_t tickHz;
    int64_t interruptNs;  // (q + 1) * 80 us, q = 12500 / (2 * hz) in its low byte
  } cases[] = {
      {50, 126 * 80'000},  // 10.08 ms, a tick of 20.16 ms
      {56, 112 * 80'000}, {25, 251 * 80'000},
      {24, 5 * 80'000},  // q = 260 does not fit in a byte: 4 is what remains
      {102, 62 * 80'000},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    ASSERT_TRUE(initGus(m));
    // The clock is read before the timer is set, so the difference is the period alone.
    const int64_t t0 = m.t.now();
    sound::gusSetTickRate(c.tickHz);
    EXPECT_EQ(m.t.machine.gf1.nextTimerNs() - t0, c.interruptNs) << c.tickHz << " Hz";
  }
}

// After init and load the timer is stopped and 16 voices are active. Every one of the 32 voices
// has control bit 0 set, and voice 0 sits at the reset volume.
TEST(GusOutput, InitAndLoadLeaveTheCardSilentWithItsPans) {
  SoundMachine m;
  ModuleBuilder b = sound_test::sawModule();
  b.channelSettings[6] = 9;  // right, but voice 6 gets the middle
  ASSERT_TRUE(initGus(m));
  EXPECT_EQ(sound::commandState.irqRoutine, sound::gusInterrupt);
  ASSERT_TRUE(m.load(b));
  const platform::Gf1& gf1 = m.t.machine.gf1;
  EXPECT_EQ(gf1.nextTimerNs(), INT64_MAX) << "timer stopped";
  EXPECT_EQ(gf1.activeVoices(), 16);
  const uint8_t pans[8] = {3, 12, 12, 3, 3, 3, 7, 3};
  for (int v = 0; v < 8; ++v) EXPECT_EQ(gf1.voice(v).pan, pans[v]) << "voice " << v;
  for (int v = 0; v < 32; ++v) ASSERT_EQ(gf1.voice(v).control & 1, 1) << "voice " << v;
  EXPECT_EQ(gf1.voice(0).volume, 0x177) << "reset volume";
}

// A module that strikes a short one-shot note every 4 rows on channel 0,
// and one that holds a looping saw on two channels.
ModuleBuilder strikes() {
  ModuleBuilder b;
  TestInstrument click;
  click.sample.assign(200, 0x80);
  // The click switches between 0xE0 and 0x20 every 8 bytes, so it is loud from its first byte and
  // the onset detector finds each strike at once.
  for (size_t k = 0; k < click.sample.size(); ++k) click.sample[k] = (k / 8) % 2 ? 0xE0 : 0x20;
  b.instruments = {click};
  // The note sits on every fourth of the 64 rows, which gives 16 strikes per pass through the
  // pattern.
  for (size_t row = 0; row < 64; row += 4)
    b.put(0, row, player_test::noteCell(0, player_test::note(4, 0)));
  return b;
}

ModuleBuilder heldSaws() {
  ModuleBuilder b = sound_test::sawModule();
  b.put(0, 0, player_test::noteCell(1, player_test::note(5, 7)));
  return b;
}

struct Render {
  std::vector<double> power;  // per frame, mean of the channels, full scale 1
  double rateHz = 0;
};

// The Sound Blaster path needs startPollingTick to advance the player. Each captured byte is
// centred on 128, scaled to about plus or minus 1, and squared.
Render renderSb(const ModuleBuilder& b, int64_t ns) {
  SoundMachine m;
  sound_test::CapturingSink sink;
  m.t.machine.sbDsp.setSink(&sink);
  EXPECT_TRUE(m.init());
  EXPECT_TRUE(m.load(b));
  PlayerCommand(Command::StartPlayback);
  m.startPollingTick();
  m.runFor(ns);
  // The sink is declared after m, so it is destroyed first. Detaching it keeps the machine from
  // holding a pointer to a dead sink.
  m.t.machine.sbDsp.setSink(nullptr);
  Render r;
  r.rateHz = sink.frameRateHz;
  for (uint8_t byte : sink.frames) {
    const double s = (byte - 128) / 128.0;
    r.power.push_back(s * s);
  }
  return r;
}

Render renderGus(const ModuleBuilder& b, int64_t ns) {
  SoundMachine m;
  WideSink sink;
  m.t.machine.gf1.setSink(&sink);
  EXPECT_TRUE(initGus(m));
  EXPECT_TRUE(m.load(b));
  PlayerCommand(Command::StartPlayback);
  // All 16 voices get the same pan after start. This replaces the start-up pans, so the loudness
  // comparison does not depend on them.
  for (uint8_t v = 0; v < 16; ++v) sound::gusSetPan(v, 8);
  m.runFor(ns);
  m.t.machine.gf1.setSink(nullptr);
  Render r;
  r.rateHz = sink.frameRateHz;
  // Frames come as left/right pairs, and the bound i + 1 drops a trailing unpaired sample.
  for (size_t i = 0; i + 1 < sink.frames.size(); i += 2) {
    const double l = sink.frames[i] / 32768.0;
    const double right = sink.frames[i + 1] / 32768.0;
    r.power.push_back((l * l + right * right) / 2);
  }
  return r;
}

// Times (s) at which sound starts after at least 20 ms of silence.
std::vector<double> onsets(const Render& r) {
  // A frame counts as sound when its power is above 0.01, which is an amplitude of 0.1. Starting
  // `silent` at the 20 ms frame count lets a sound at frame 0 register as an onset.
  std::vector<double> at;
  const auto quiet = static_cast<size_t>(r.rateHz * 0.02);
  size_t silent = quiet;
  for (size_t i = 0; i < r.power.size(); ++i) {
    if (r.power[i] > 0.01) {
      if (silent >= quiet) at.push_back(static_cast<double>(i) / r.rateHz);
      silent = 0;
    } else {
      ++silent;
    }
  }
  return at;
}

double rmsDb(const Render& r) {
  double sum = 0;
  for (double p : r.power) sum += p;
  // The mean power per frame is expressed in decibels, where 0 dB is a full-scale square.
  return 10 * std::log10(sum / static_cast<double>(r.power.size()));
}

// The Sound Blaster's four rows last 24 * 444 / 22222, about 0.4795 s. On the GUS they last 24 *
// 0.02016 = 0.48384 s.
TEST(GusOutput, ReachesTheSameRowsAsTheSoundBlasterAtItsOwnTick) {
  const ModuleBuilder b = strikes();
  const Render sb = renderSb(b, 3'000'000'000);
  const Render gus = renderGus(b, 3'000'000'000);
  const std::vector<double> sbAt = onsets(sb);
  const std::vector<double> gusAt = onsets(gus);
  // Four rows of speed 6: 24 ticks of 444 / 22222 s, or of 2 * 126 * 80 us.
  const double sbRows = 24 * 444 / 22222.0;
  const double gusRows = 24 * 0.02016;
  ASSERT_GE(sbAt.size(), 5u);
  ASSERT_GE(gusAt.size(), 5u);
  // The card's first interrupt already runs a tick: every tick after the
  // first row comes one interrupt early.
  const double firstInterrupt = 0.01008;
  // Strike 1 on the GUS is expected at 0.48384 - 0.01008 = 0.47376 s. Both outputs are held to
  // within 2 ms.
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(sbAt[k], static_cast<double>(k) * sbRows, 0.002) << "Sound Blaster, strike " << k;
    EXPECT_NEAR(gusAt[k], k == 0 ? 0 : static_cast<double>(k) * gusRows - firstInterrupt, 0.002)
        << "GUS, strike " << k;
  }
}

// Both outputs render 2 s of the held saws. Their mean power in decibels must differ by at most 3
// dB.
TEST(GusOutput, LoudnessWithinThreeDecibelsOfTheSoundBlaster) {
  const ModuleBuilder b = heldSaws();
  const double sb = rmsDb(renderSb(b, 2'000'000'000));
  const double gus = rmsDb(renderGus(b, 2'000'000'000));
  EXPECT_NEAR(gus, sb, 3.0) << "Sound Blaster " << sb << " dB, GUS " << gus << " dB";
}

}  // namespace
