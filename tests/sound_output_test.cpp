// The Sound Blaster output: the ring's place, the start sequences, the
// refill behind the DMA position, and playback over machine time.

#include <gtest/gtest.h>

#include <string>

#include "platform/extender.h"
#include "sound_test_support.h"

namespace {

using sound::Command;
using sound::PlayerCommand;
using sound_test::SoundMachine;

TEST(SbOutput, RingStaysInsideOneDmaPage) {
  struct Case {
    uint32_t before;  // bytes of conventional memory taken first
    uint32_t ringPhysical;
  } cases[] = {
      {0x0000, 0x20000},  // the pool starts at 20000h
      {0xF000, 0x2F000},  // ends exactly at the page's end
      {0xF010, 0x30010},  // would cross: the block's second half
      {0xFFF0, 0x30FF0},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    if (c.before) {
      ASSERT_NE(platform::allocLow(c.before), nullptr);
    }
    ASSERT_TRUE(m.init());
    EXPECT_EQ(platform::nearToLinear(sound::sbOutputState.dmaRing), c.ringPhysical)
        << "after " << c.before;
    EXPECT_EQ(sound::sbOutputState.dmaRingAddress, c.ringPhysical & 0xFFFF) << "after " << c.before;
    EXPECT_EQ(sound::sbOutputState.dmaRingPage, c.ringPhysical >> 16) << "after " << c.before;
    for (uint32_t i = 0; i < sound::RingBytes; ++i)
      ASSERT_EQ(sound::sbOutputState.dmaRing[i], 0x80);
  }
}

TEST(SbOutput, StartSequenceByDeviceKind) {
  struct Case {
    uint8_t deviceByte;
    bool autoInit, highSpeed;
  } cases[] = {{0x00, false, false}, {0x02, true, true}, {0x20, true, true}};
  for (const Case& c : cases) {
    SoundMachine m;
    const std::string name = "device byte " + std::to_string(c.deviceByte);
    ASSERT_TRUE(m.init(c.deviceByte)) << name;
    ASSERT_TRUE(m.load(sound_test::sawModule())) << name;
    PlayerCommand(Command::StartPlayback);
    const platform::SbDsp& dsp = m.t.machine.sbDsp;
    EXPECT_TRUE(dsp.transferring()) << name;
    EXPECT_EQ(dsp.autoInit(), c.autoInit) << name;
    EXPECT_EQ(dsp.highSpeed(), c.highSpeed) << name;
    EXPECT_EQ(dsp.blockLength(), 4096u) << name;
    const auto& dma = m.t.machine.dma.channel(1);
    EXPECT_EQ(dma.mode, 0x59) << name;
    EXPECT_FALSE(dma.masked) << name;
    EXPECT_EQ(dma.baseAddress, sound::sbOutputState.dmaRingAddress) << name;
    EXPECT_EQ(dma.baseCount, 0x0FFF) << name;
    EXPECT_EQ(dma.page, sound::sbOutputState.dmaRingPage) << name;
    PlayerCommand(Command::StopPlayback);
  }
}

TEST(SbOutput, RefillRendersWhatTheDmaHasPlayed) {
  struct Case {
    const char* name;
    uint32_t ringPosition;
    uint32_t transfers;            // bytes the DMA channel has delivered since the start
    uint32_t firstEnd, secondEnd;  // rendered: [ringPosition, firstEnd) and [0, secondEnd)
    uint32_t positionAfter;
  } cases[] = {
      {"position unchanged", 0, 0, 0, 0, 0},
      {"ahead", 0, 1000, 1000, 0, 1000},
      {"taken in multiples of 4", 1000, 1003, 1000, 0, 1000},
      {"ahead from the middle", 1000, 2050, 2048, 0, 2048},
      {"wrapped", 3000, 4096 + 100, 4096, 100, 100},
      {"wrapped to the ring's start: the tail only", 3000, 4096, 4096, 0, 0},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    ASSERT_TRUE(m.init());
    ASSERT_TRUE(m.load(sound_test::sawModule()));
    PlayerCommand(Command::StartPlayback);
    for (uint32_t i = 0; i < c.transfers; ++i) {
      uint8_t byte;
      ASSERT_TRUE(m.t.machine.dma.transferToDevice(1, byte));
    }
    std::fill_n(sound::sbOutputState.dmaRing, sound::RingBytes, uint8_t{0});
    sound::sbOutputState.ringPosition = c.ringPosition;
    PlayerCommand(Command::PollOutput);
    EXPECT_EQ(sound::sbOutputState.ringPosition, c.positionAfter) << c.name;
    for (uint32_t i = 0; i < sound::RingBytes; ++i) {
      const bool rendered =
          (i >= c.ringPosition && i < c.firstEnd) || (c.firstEnd == 4096 && i < c.secondEnd);
      ASSERT_EQ(sound::sbOutputState.dmaRing[i] != 0, rendered) << c.name << ", ring byte " << i;
    }
    PlayerCommand(Command::StopPlayback);
  }
}

TEST(SbOutput, PollIsIdleWhenNotPlaying) {
  SoundMachine m;
  ASSERT_TRUE(m.init());
  ASSERT_TRUE(m.load(sound_test::sawModule()));
  std::fill_n(sound::sbOutputState.dmaRing, sound::RingBytes, uint8_t{0});
  m.t.machine.memory.at(0)[0] = 0;
  PlayerCommand(Command::PollOutput);
  EXPECT_EQ(sound::sbOutputState.dmaRing[0], 0);
  EXPECT_EQ(sound::commandState.musicPlayer.state.row, 0);
}

// Music ticks are counted in output frames: after t seconds of machine time
// the player has run one tick per samplesPerTick frames of everything
// rendered, which is what was played plus the ring ahead of it, less what
// the DMA played since the last poll (at most one 35 Hz tick's worth).
TEST(SbOutput, MusicKeepsTimeWithTheDsp) {
  struct Case {
    const char* name;
    uint8_t deviceByte;
    uint32_t framesPerSecond, ringFrames;
  } cases[] = {
      {"Sound Blaster: a block per interrupt", 0x00, 22222, 4096},
      {"Sound Blaster Pro: high-speed auto-init", 0x02, 22222, 4096},
      {"Sound Blaster Pro in stereo", 0x82, 11111, 2048},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    ASSERT_TRUE(m.init(c.deviceByte)) << c.name;
    player_test::ModuleBuilder b = sound_test::sawModule();
    b.speed = 255;  // one row for all the ticks counted
    ASSERT_TRUE(m.load(b)) << c.name;
    PlayerCommand(Command::StartPlayback);
    m.startPollingTick();
    const uint32_t countdown = 255;  // the first row's ticks, the whole ring's among them
    const uint32_t perTick = sound::commandState.musicPlayer.state.samplesPerTick;
    m.runFor(2'000'000'000);
    const uint32_t ticks = countdown - sound::commandState.musicPlayer.state.tickCountdown;
    const uint32_t rendered = 2 * c.framesPerSecond + c.ringFrames;
    const uint32_t pollFrames = c.framesPerSecond / 35 + 2;
    EXPECT_LE(ticks, rendered / perTick) << c.name;
    EXPECT_GE(ticks, (rendered - pollFrames) / perTick) << c.name;
    EXPECT_TRUE(m.t.machine.sbDsp.transferring()) << c.name << ": still playing";
    PlayerCommand(Command::StopPlayback);
  }
}

}  // namespace
