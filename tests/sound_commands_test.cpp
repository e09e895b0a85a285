// The player's command interface: numbers, arguments, results and order.

#include <gtest/gtest.h>

#include "platform/extender.h"
#include "sound_test_support.h"

namespace {

using sound::Command;
using sound::PlayerCommand;
using sound_test::SoundMachine;

// Each listed number runs on a fresh machine with the saw module loaded. It must report success
// and leave the player's flags, its pattern position and the DSP time constant as they were.
TEST(PlayerCommand, UnusedNumbersDoNothingAndSucceed) {
  for (int number : {0, 6, 9, 11, 12, 200, 255}) {
    SoundMachine m;
    ASSERT_TRUE(m.init());
    ASSERT_TRUE(m.load(sound_test::sawModule()));
    // The snapshot is taken after the load, so only the command under test can change what is
    // compared.
    const player::PlayerState before = sound::commandState.musicPlayer.state;
    const uint8_t tc = m.t.machine.sbDsp.timeConstant();
    const auto result = PlayerCommand(static_cast<uint8_t>(number));
    EXPECT_TRUE(result.success) << "command " << number;
    EXPECT_EQ(sound::commandState.musicPlayer.state.playerFlags, before.playerFlags)
        << "command " << number;
    EXPECT_EQ(sound::commandState.musicPlayer.state.patternPos, before.patternPos)
        << "command " << number;
    EXPECT_EQ(m.t.machine.sbDsp.timeConstant(), tc) << "command " << number;
  }
}

// Every case passes port 0x220, IRQ 7 and rate index 6, and only the device byte changes. A stereo
// result halves the mix rate from 22222 to 11111 frames per second, yet the DSP time constant is
// 0xD3 for every successful case.
TEST(PlayerCommand, InitDeviceChoosesTheDevice) {
  struct Case {
    uint8_t deviceByte;
    bool success;
    uint8_t kind;
    bool stereo;
    uint16_t mixRate;
    uint8_t outputControl;  // SB Pro mixer register 0Eh afterwards
  } cases[] = {
      {0x00, true, 0, false, 22222, 0x11},   // Sound Blaster: the mixer is not touched
      {0x40, true, 0, false, 22222, 0x11},   // bit 6 is ignored
      {0x02, true, 2, false, 22222, 0x31},   // Sound Blaster Pro, mono: 20h
      {0x82, true, 2, true, 11111, 0x33},    // stereo: 22h, half the rate in frames
      {0x80, true, 0, true, 11111, 0x11},    // stereo asked of a plain Sound Blaster
      {0x20, true, 32, false, 22222, 0x11},  // "Q" in the dialogue: the SB path, no mixer
  };
  for (const Case& c : cases) {
    SoundMachine m;
    sound::CommandArguments a;
    a.deviceByte = c.deviceByte;
    a.port = 0x220;
    a.irq = 7;
    a.rateIndex = 6;
    const std::string name = "device byte " + std::to_string(c.deviceByte);
    EXPECT_EQ(PlayerCommand(Command::InitDevice, a).success, c.success) << name;
    const player::PlayerState& s = sound::commandState.musicPlayer.state;
    EXPECT_EQ(s.deviceKind, c.kind) << name;
    EXPECT_EQ((s.playerFlags & player::stereo) != 0, c.stereo) << name;
    EXPECT_EQ(s.mixRate, c.mixRate) << name;
    EXPECT_EQ(m.t.machine.sbMixer.reg(0x0E), c.outputControl) << name;
    // The port is stored whatever the device byte, so this check comes before the success guard.
    EXPECT_EQ(sound::commandState.soundPort, 0x220) << name;
    // Every case listed succeeds, so the speaker, time constant and IRQ routine checks apply to
    // each one.
    if (!c.success) continue;
    EXPECT_TRUE(m.t.machine.sbDsp.speakerOn()) << name;
    EXPECT_EQ(m.t.machine.sbDsp.timeConstant(), 0xD3) << name << ": the table rate in both modes";
    EXPECT_EQ(sound::commandState.irqRoutine, sound::sbInterrupt) << name;
  }
}

// Each case leaves one requirement unmet: a port other than the 0x220 used by the passing tests,
// or a memory pool set too small through MachineConfig before the machine is built, so init sees
// those sizes.
TEST(PlayerCommand, InitDeviceFails) {
  struct Case {
    const char* name;
    uint16_t port;
    uint32_t conventionalBytes, extendedBytes;
  } cases[] = {
      {"no DSP at the port", 0x230, 512 * 1024, 16 * 1024 * 1024},
      {"8192 bytes of conventional memory missing", 0x220, 8000, 16 * 1024 * 1024},
      {"61,440 bytes of extended memory missing", 0x220, 512 * 1024, 60000},
  };
  for (const Case& c : cases) {
    platform::MachineConfig config;
    config.conventionalPoolBytes = c.conventionalBytes;
    config.extendedPoolBytes = c.extendedBytes;
    SoundMachine m(config);
    EXPECT_FALSE(m.init(sound::SoundBlaster, c.port)) << c.name;
  }
}

// 0xFE entries are passed over as skip markers. A list holding only markers is therefore refused,
// just like an empty list.
TEST(PlayerCommand, LoadModuleNeedsAPlayableOrder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> orders;
    bool success;
  } cases[] = {
      {"pattern 0", {0}, true},
      {"skip markers, then a pattern", {0xFE, 0xFE, 0}, true},
      {"only skip markers", {0xFE, 0xFE}, false},
      {"empty list", {}, false},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    ASSERT_TRUE(m.init());
    player_test::ModuleBuilder b = sound_test::sawModule();
    b.orders = c.orders;
    EXPECT_EQ(m.load(b), c.success) << c.name;
  }
}

TEST(PlayerCommand, StartAndStopOnlyOnce) {
  SoundMachine m;
  // The IRQ 7 handler and the 0x0F real-mode vector are read before init, so the test can check
  // that stop puts back exactly these values.
  const platform::IrqHandler biosHandler = platform::getIrqVector(7);
  const uint32_t realModeVector = platform::getRealModeVector(0x0F);
  ASSERT_TRUE(m.init());
  ASSERT_TRUE(m.load(sound_test::sawModule()));

  PlayerCommand(Command::StopPlayback);
  EXPECT_TRUE(m.t.machine.sbDsp.speakerOn()) << "stop before start does nothing";
  EXPECT_EQ(m.t.machine.sbDsp.timeConstant(), 0xD3);

  PlayerCommand(Command::StartPlayback);
  EXPECT_TRUE(sound::commandState.musicPlayer.state.playerFlags & player::playing);
  EXPECT_EQ(platform::getIrqVector(7), sound::sbInterrupt);
  EXPECT_NE(platform::getRealModeVector(0x0F), realModeVector);
  // On the first PIC, bit 7 of the mask is IRQ 7, and a cleared bit means the line is unmasked.
  EXPECT_FALSE(m.t.machine.pic.mask(0) & 0x80) << "IRQ 7 unmasked";
  const uint32_t rowAfterStart = sound::commandState.musicPlayer.state.row;
  // The DMA ring is cleared here, so any render by the second start would show as a nonzero first
  // byte.
  std::fill_n(sound::sbOutputState.dmaRing, sound::RingBytes, uint8_t{0});
  PlayerCommand(Command::StartPlayback);
  EXPECT_EQ(sound::commandState.musicPlayer.state.row, rowAfterStart)
      << "a second start reads no row";
  EXPECT_EQ(sound::sbOutputState.dmaRing[0], 0) << "and renders nothing";

  PlayerCommand(Command::StopPlayback);
  EXPECT_FALSE(sound::commandState.musicPlayer.state.playerFlags & player::playing);
  EXPECT_EQ(platform::getIrqVector(7), biosHandler);
  EXPECT_EQ(platform::getRealModeVector(0x0F), realModeVector);
  EXPECT_FALSE(m.t.machine.sbDsp.transferring());
  EXPECT_TRUE(m.t.machine.sbDsp.speakerOn()) << "left with the speaker on";
  // After stop the DSP keeps its speaker on and time constant 0x9C, and it must still answer a
  // reset.
  EXPECT_EQ(m.t.machine.sbDsp.timeConstant(), 0x9C) << "and the lowest rate";
  EXPECT_TRUE(sound::dspReset()) << "the DSP answers again";
}

// Positions read as order * 64 + row. Before any row, the message's formula gives (1 - 1) * 64 - 1
// when nextOrder is 1, and that wraps to 0xFFFFFFFF in 32 bits.
TEST(PlayerCommand, GetPositionCountsOrdersAndRows) {
  SoundMachine m;
  ASSERT_TRUE(m.init());
  player_test::ModuleBuilder b = sound_test::sawModule();
  b.speed = 255;  // the ring rendered at the start stays inside the first row
  b.orders = {0, 1};
  b.put(1, 0, player_test::effectCell(0, 'A', 1));
  ASSERT_TRUE(m.load(b));
  EXPECT_EQ(PlayerCommand(Command::GetPosition).value, 0xFFFFFFFFu)
      << "before any row: (nextOrder - 1) * 64 - 1";
  PlayerCommand(Command::StartPlayback);
  EXPECT_EQ(PlayerCommand(Command::GetPosition).value, 0u) << "order 0, row 0";
  sound::CommandArguments a;
  a.order = 1;
  EXPECT_TRUE(PlayerCommand(Command::JumpToOrder, a).success);
  // Jumping to order 1 gives (2 - 1) * 64 - 1 = 63, because no row of order 1 has been read yet.
  EXPECT_EQ(PlayerCommand(Command::GetPosition).value, 64u * 1 - 1) << "order 1, before its row";
  a.order = 5;
  // Order 5 lies past the two-entry list, but the command still succeeds. The resulting position
  // is not checked.
  EXPECT_TRUE(PlayerCommand(Command::JumpToOrder, a).success) << "past the end wraps to the start";
  PlayerCommand(Command::StopPlayback);
}

// Before the change, ClipTable entry 8 is 0. Setting amplification 16 rebuilds the table, so the
// same entry reads 1.
TEST(PlayerCommand, SetAmplificationRebuildsTheClipTable) {
  SoundMachine m;
  ASSERT_TRUE(m.init());
  EXPECT_EQ(sound::mixerState.ClipTable[8], 0);
  sound::CommandArguments a;
  a.amplification = 16;
  EXPECT_TRUE(PlayerCommand(Command::SetAmplification, a).success);
  EXPECT_EQ(sound::commandState.musicPlayer.state.amplification, 16);
  EXPECT_EQ(sound::mixerState.ClipTable[8], 1) << "16 maps the whole range linearly";
}

}  // namespace
