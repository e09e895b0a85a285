// The GF1 model on its own: the frame rate of the active voices, pitch,
// interpolation, loop and one-shot ends, volume ramps, the timer and its
// interrupt, and DRAM through the ports.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gf1.h"
#include "platform/pic.h"

namespace {

using platform::Gf1;
using platform::Gf1Port;
using platform::Gf1Register;

constexpr uint16_t Base = 0x240;

// A GF1 on a PIC of its own, out of reset with output and interrupts on.
struct Card {
  platform::Pic pic;
  Gf1 gf1{pic, 11};

  explicit Card(int voices = 16) {
    reg8(Gf1Register::Reset, 7);
    reg8(Gf1Register::ActiveVoices, static_cast<uint8_t>(0xC0 | (voices - 1)));
  }
  void reg8(Gf1Register reg, uint8_t value) {
    gf1.write8(Base + Gf1Port::RegisterSelect, platform::gf1WriteSelect(reg));
    gf1.write8(Base + Gf1Port::DataHigh, value);
  }
  void reg16(Gf1Register reg, uint16_t value) {
    gf1.write8(Base + Gf1Port::RegisterSelect, platform::gf1WriteSelect(reg));
    gf1.write16(Base + Gf1Port::DataLow, value);
  }
  void poke(uint32_t address, uint8_t value) {
    reg16(Gf1Register::DramIoAddressLow, static_cast<uint16_t>(address));
    reg8(Gf1Register::DramIoAddressHigh, static_cast<uint8_t>(address >> 16));
    gf1.write8(Base + Gf1Port::DramData, value);
  }
  // A voice playing from `from` towards `to` with a loop start, at full
  // volume, in the given mode.
  void play(int v, uint32_t from, uint32_t loopStart, uint32_t to, uint16_t fc, uint8_t mode,
            uint8_t pan = 0) {
    gf1.write8(Base + Gf1Port::VoiceSelect, static_cast<uint8_t>(v));
    auto location = [this](Gf1Register high, Gf1Register low, uint32_t a) {
      reg16(high, static_cast<uint16_t>(a >> 7));
      reg16(low, static_cast<uint16_t>(a << 9));
    };
    location(Gf1Register::CurrentAddressHigh, Gf1Register::CurrentAddressLow, from);
    location(Gf1Register::StartAddressHigh, Gf1Register::StartAddressLow, loopStart);
    location(Gf1Register::EndAddressHigh, Gf1Register::EndAddressLow, to);
    reg16(Gf1Register::FrequencyControl, fc);
    reg16(Gf1Register::CurrentVolume, 0xFFF0);
    reg8(Gf1Register::PanPosition, pan);
    reg8(Gf1Register::VolumeControl, 3);
    reg8(Gf1Register::VoiceControl, mode);
  }
  std::vector<int16_t> render(uint32_t frames) {
    std::vector<int16_t> out(2 * frames);
    gf1.render(out.data(), frames);
    return out;
  }
};

TEST(Gf1, ActiveVoicesSetTheFrameRateAndPitch) {
  struct Case {
    int voices;
    uint16_t fc;
    uint32_t rateHz;        // R(n), rounded
    double bytesPerSecond;  // FC * R / 1024, bit 0 of FC unused
  } cases[] = {
      {14, 1024, 44100, 44100.0},
      {16, 1024, 38588, 38588.0},
      {16, 217, 38588, 108.0 / 512 * 38588},  // a middle C of the player
      {16, 2048, 38588, 2 * 38588.0},
      {32, 1000, 19294, 500.0 / 512 * 19294},
      {1, 1024, 44100, 44100.0},  // fewer than 14 voices act as 14
  };
  for (const Case& c : cases) {
    Card card(c.voices);
    const std::string name = std::to_string(c.voices) + " voices, FC " + std::to_string(c.fc);
    EXPECT_EQ(card.gf1.frameRateHz(), c.rateHz) << name;
    // A voice heading for the end of memory, and one second of time.
    card.play(0, 0, 0, Gf1::DramBytes - 1, c.fc, 0);
    card.gf1.runUntil(1'000'000'000);
    EXPECT_EQ(card.gf1.framesPlayed(), c.rateHz) << name;
    const double bytes = card.gf1.voice(0).position / 512.0;
    EXPECT_NEAR(bytes, c.bytesPerSecond, 1.0) << name;
  }
}

TEST(Gf1, VoiceInterpolatesBetweenSamples) {
  Card card;
  card.poke(100, 0x00);
  card.poke(101, 0x40);  // signed: 64
  card.poke(102, 0x40);
  // Half a sample a frame, full left.
  card.play(0, 100, 100, 1000, 512, 0);
  const std::vector<int16_t> out = card.render(3);
  EXPECT_EQ(out[0], 0) << "on the first sample";
  EXPECT_GT(out[2], 0);
  EXPECT_NEAR(out[2] * 2, out[4], 2) << "halfway between 0 and 64";
  EXPECT_EQ(out[1], 0) << "pan 0 is full left";
}

// Every frame of an 8-bit voice at the extremes: samples of -128 and 127,
// full and middle volume, every pan. A frame is the interpolated sample s
// = 512 s0 + (s1 - s0) f (f the position's 9-bit fraction) times the gain,
// (s * g) >> 17, with g = volume gain * pan gain >> 15: the volume's
// (256 + mantissa) << exponent >> 8 and the pans' 32767 sqrt((15 - p) / 15)
// on the left and 32767 sqrt(p / 15) on the right.
TEST(Gf1, EightBitFramesAreTheInterpolatedSampleTimesTheGains) {
  const int8_t samples[] = {-128, 127, 127, -128, -128, 0, 127, -1, -128, 127, 5, -128};
  struct Case {
    uint16_t volume;  // 12 bits
    uint16_t fc;
  } cases[] = {{0xFFF, 342}, {0xFFF, 1024}, {0xFFF, 1990}, {0x8A5, 777}};
  for (const Case& c : cases) {
    for (uint8_t pan = 0; pan < 16; ++pan) {
      Card card;
      for (uint32_t a = 0; a < 1000; ++a) {
        card.poke(a, static_cast<uint8_t>(samples[a % (sizeof samples)]));
      }
      card.play(0, 0, 0, 999, c.fc, 0, pan);
      card.reg16(Gf1Register::CurrentVolume, static_cast<uint16_t>(c.volume << 4));
      const int64_t gain = ((256 + (c.volume & 255)) << (c.volume >> 8)) >> 8;
      const int64_t left = gain * std::lround(32767 * std::sqrt((15 - pan) / 15.0)) >> 15;
      const int64_t right = gain * std::lround(32767 * std::sqrt(pan / 15.0)) >> 15;
      const std::vector<int16_t> out = card.render(300);
      for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t position = i * (c.fc >> 1);
        const int64_t s0 = samples[(position >> 9) % (sizeof samples)];
        const int64_t s1 = samples[((position >> 9) + 1) % (sizeof samples)];
        const int64_t s = s0 * 512 + (s1 - s0) * (position & 511);
        const std::string name = "volume " + std::to_string(c.volume) + " FC " +
                                 std::to_string(c.fc) + " pan " + std::to_string(pan) + " frame " +
                                 std::to_string(i);
        ASSERT_EQ(out[2 * i], (s * left) >> 17) << name << " left";
        ASSERT_EQ(out[2 * i + 1], (s * right) >> 17) << name << " right";
      }
    }
  }
}

TEST(Gf1, LoopAndOneShotEnds) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t frames;  // one byte a frame from address 0; end at 100, loop start 20
    uint32_t position;
    bool stopped;
  } cases[] = {
      {"before the end", 0, 99, 99, false},
      {"one-shot at its end", 0, 100, 100, true},
      {"one-shot stays at its end", 0, 150, 100, true},
      {"looping: back to the loop start", 8, 100, 20, false},
      {"looping: the overshoot kept", 8, 150, 70, false},
      {"looping twice", 8, 100 + 80 + 5, 25, false},
      {"bidirectional: turns at the end", 8 | 16, 110, 90, false},
  };
  for (const Case& c : cases) {
    Card card;
    card.play(0, 0, 20, 100, 1024, c.mode);
    card.render(c.frames);
    const Gf1::Voice& v = card.gf1.voice(0);
    EXPECT_EQ(v.position >> 9, c.position) << c.name;
    EXPECT_EQ((v.control & 1) != 0, c.stopped) << c.name;
  }
  // A stopped voice is silent.
  Card card;
  for (uint32_t a = 0; a < 200; ++a) card.poke(a, 0x70);
  card.play(0, 0, 0, 100, 1024, 0);
  const std::vector<int16_t> out = card.render(120);
  EXPECT_NE(out[2 * 99], 0) << "the last frame before the end sounds";
  EXPECT_EQ(out[2 * 100], 0) << "nothing after the end";
}

TEST(Gf1, VolumeRampDurations) {
  struct Case {
    const char* name;
    uint16_t from;  // Current Volume register
    uint8_t low, high, rate, control;
    uint32_t frames;  // until the ramp stops
    uint16_t volume;  // 12-bit volume then
  } cases[] = {
      {"full sweep up, fastest", 0x0000, 0x00, 0xFF, 0x3F, 0x00, 65, 0xFF0},
      {"full sweep down, fastest", 0xFF00, 0x00, 0xFF, 0x3F, 0x40, 65, 0x000},
      {"every 8th frame", 0x0000, 0x00, 0xFF, 0x7F, 0x00, 8 * 65, 0xFF0},
      {"the player's fade to silence", 0xEF40, 0x17, 0xEF, 0x3F, 0x40, 55, 0x170},
      {"increment 1", 0x1000, 0x10, 0x20, 0x01, 0x00, 256, 0x200},
  };
  for (const Case& c : cases) {
    Card card;
    card.play(0, 0, 0, 1000, 0, 3);
    card.reg16(Gf1Register::CurrentVolume, c.from);
    card.reg8(Gf1Register::RampStart, c.low);
    card.reg8(Gf1Register::RampEnd, c.high);
    card.reg8(Gf1Register::RampRate, c.rate);
    card.reg8(Gf1Register::VolumeControl, c.control);
    uint32_t frames = 0;
    while (!(card.gf1.voice(0).volumeControl & 1) && frames < 10000) {
      card.render(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(card.gf1.voice(0).volume, c.volume) << c.name;
  }
}

TEST(Gf1, TimerInterruptsEveryPeriodUntilLeftUnacknowledged) {
  struct Case {
    uint8_t count;
    int64_t periodNs;
  } cases[] = {{130, 126 * 80'000}, {144, 112 * 80'000}, {255, 80'000}, {0, 256 * 80'000}};
  for (const Case& c : cases) {
    const std::string name = "count " + std::to_string(c.count);
    Card card;
    card.pic.write8(0xA1, 0x00);                     // IRQ 11 unmasked
    card.gf1.write8(Base + Gf1Port::MixControl, 9);  // latches on
    card.reg8(Gf1Register::Timer1Count, c.count);
    card.reg8(Gf1Register::TimerControl, 4);
    card.gf1.write8(Base + Gf1Port::TimerControl, 4);
    card.gf1.write8(Base + Gf1Port::TimerData, 1);
    int64_t last = 0;
    for (int i = 0; i < 3; ++i) {
      const int64_t at = card.gf1.nextTimerNs();
      EXPECT_EQ(at - last, c.periodNs) << name << ", interrupt " << i;
      const Gf1::RunResult r = card.gf1.runUntil(at);
      EXPECT_TRUE(r.raisedIrq) << name << ", interrupt " << i;
      EXPECT_EQ(card.pic.acknowledge(), 11) << name;
      card.pic.write8(0x20, 0x20);
      card.pic.write8(0xA0, 0x20);
      EXPECT_EQ(card.gf1.read8(Base + Gf1Port::IrqStatus) & 4, 4)
          << name << ": reading does not clear";
      card.reg8(Gf1Register::TimerControl, 0);
      EXPECT_EQ(card.gf1.read8(Base + Gf1Port::IrqStatus) & 4, 0)
          << name << ": cleared by the enable bit";
      card.reg8(Gf1Register::TimerControl, 4);
      last = at;
    }
    // Without the acknowledge the line stays up: no further interrupt.
    EXPECT_TRUE(card.gf1.runUntil(card.gf1.nextTimerNs()).raisedIrq) << name;
    EXPECT_FALSE(card.gf1.runUntil(card.gf1.nextTimerNs()).raisedIrq) << name;
  }
}

TEST(Gf1, TimerNeedsTheLatchesAndIsStoppedByReset) {
  Card card;
  card.gf1.write8(Base + Gf1Port::MixControl, 1);  // latches off
  card.reg8(Gf1Register::Timer1Count, 200);
  card.reg8(Gf1Register::TimerControl, 4);
  card.gf1.write8(Base + Gf1Port::TimerData, 1);
  EXPECT_FALSE(card.gf1.runUntil(card.gf1.nextTimerNs()).raisedIrq);
  EXPECT_EQ(card.gf1.read8(Base + Gf1Port::IrqStatus) & 4, 4) << "pending, but not on the bus";
  EXPECT_EQ(card.gf1.read8(Base + Gf1Port::TimerControl) & 0xC0, 0xC0) << "the AdLib-style flag";
  card.reg8(Gf1Register::Reset, 0);
  EXPECT_EQ(card.gf1.nextTimerNs(), INT64_MAX) << "reset stops the timers";
  EXPECT_EQ(card.gf1.read8(Base + Gf1Port::IrqStatus), 0) << "and clears what is pending";
}

TEST(Gf1, DramThroughTheIoAddressRegisters) {
  Card card;
  const uint32_t addresses[] = {0, 0xFFFF, 0x10000, 0x5A5A5, 0xFFFFF};
  for (uint32_t a : addresses) card.poke(a, static_cast<uint8_t>(a * 7 + 1));
  for (uint32_t a : addresses) {
    card.reg16(Gf1Register::DramIoAddressLow, static_cast<uint16_t>(a));
    card.reg8(Gf1Register::DramIoAddressHigh, static_cast<uint8_t>(a >> 16));
    EXPECT_EQ(card.gf1.read8(Base + Gf1Port::DramData), static_cast<uint8_t>(a * 7 + 1)) << a;
    EXPECT_EQ(card.gf1.dram(a), static_cast<uint8_t>(a * 7 + 1)) << a;
  }
}

}  // namespace
