// The Sound Blaster Pro's DSP and mixer as a program drives them through
// their ports, with output in machine time.

#include <gtest/gtest.h>

#include <vector>

#include "platform/extender.h"
#include "platform_machine.h"

namespace {

using platform::DspCommand;
using platform::DspPort;
using platform::inb;
using platform::MixerPort;
using platform::MixerRegister;
using platform::outb;
using testing_support::CapturingSink;
using testing_support::PlatformMachine;

constexpr uint16_t Base = 0x220;
constexpr uint32_t Buffer = 0x30000;
constexpr int64_t PeriodNs = 45'000;  // time constant 0xD3: 22,222 bytes a second

// A byte written to the DSP: a command or one of its parameters.
struct DspByte {
  DspByte(uint8_t parameter) : value(parameter) {}
  DspByte(DspCommand command) : value(static_cast<uint8_t>(command)) {}
  uint8_t value;
};

// Each byte waits until bit 7 of the write port reads clear, so while the DSP is in high-speed
// mode, where that port reads busy, this loop would never return; the high-speed test therefore
// writes its ignored command with outb directly.
void dsp(std::initializer_list<DspByte> bytes) {
  for (DspByte b : bytes) {
    while (inb(Base + DspPort::WriteCommand) & 0x80) {
    }
    outb(Base + DspPort::WriteCommand, b.value);
  }
}

// Raises and then lowers the reset line, and succeeds only if a byte is then waiting (status bit
// 7) and that byte is 0xAA; the && means ReadData is read only when something waits.
bool resetDsp() {
  outb(Base + DspPort::Reset, 1);
  outb(Base + DspPort::Reset, 0);
  return (inb(Base + DspPort::ReadBufferStatus) & 0x80) && inb(Base + DspPort::ReadData) == 0xAA;
}

// The data write goes to whichever register was selected last, so the address write must come
// first.
void mixer(MixerRegister reg, uint8_t value) {
  outb(Base + MixerPort::Address, static_cast<uint8_t>(reg));
  outb(Base + MixerPort::Data, value);
}

// Masks channel 1, sets its mode, clears the byte flip-flop so address and count each go low byte
// then high, points it at offset 0 of page Buffer >> 16 (3), loads the count as bytes - 1 (0x1000
// gives 0x0FFF), and unmasks it only at the end, so the DSP can take no byte before the channel is
// complete.
void programChannel1(uint8_t mode, uint16_t bytes) {
  outb(0x0A, 0x05);
  outb(0x0B, mode);
  outb(0x0C, 0);
  outb(0x02, 0);
  outb(0x02, 0);
  outb(0x83, static_cast<uint8_t>(Buffer >> 16));
  outb(0x03, static_cast<uint8_t>(bytes - 1));
  outb(0x03, static_cast<uint8_t>((bytes - 1) >> 8));
  outb(0x0A, 0x01);
}

// When IRQ 7 ran, by machine time; acknowledging it at the DSP or not.
std::vector<int64_t> irqTimes;
// When false, the handler skips the status read, so the DSP's interrupt stays raised and no new
// interrupt comes; the auto-init case that never acknowledges sees only its first block's
// interrupt.
bool acknowledge = true;
// Records the time before anything else, reads the DSP status port when acknowledging, then sends
// the end-of-interrupt command to port 0x20. The SbCard test installs it on IRQ 5 as well.
void recordIrq7() {
  irqTimes.push_back(platform::currentMachine().clock().nowNs());
  if (acknowledge) inb(Base + DspPort::ReadBufferStatus);
  outb(0x20, 0x20);
}

// Clears the shared globals because they outlive each test, routes DSP output into the sink,
// installs and unmasks the IRQ 7 handler, and fills the buffer so that byte n holds n & 0xFF;
// output byte n can then be checked against n.
struct DspMachine {
  DspMachine() {
    irqTimes.clear();
    acknowledge = true;
    t.machine.sbDsp.setSink(&sink);
    platform::setIrqVector(7, recordIrq7);
    platform::setIrqMask(7, false);
    uint8_t* memory = t.machine.memory.at(Buffer);
    for (int i = 0; i < 0x1000; ++i) memory[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(resetDsp());
  }
  PlatformMachine t;
  CapturingSink sink;
};

TEST(SbDsp, ResetAnswersAaOnceTheLineFalls) {
  PlatformMachine t;
  EXPECT_FALSE(inb(Base + DspPort::ReadBufferStatus) & 0x80) << "nothing waiting before a reset";
  outb(Base + DspPort::Reset, 1);
  EXPECT_FALSE(inb(Base + DspPort::ReadBufferStatus) & 0x80) << "no answer while the line is high";
  outb(Base + DspPort::Reset, 0);
  EXPECT_TRUE(inb(Base + DspPort::ReadBufferStatus) & 0x80);
  EXPECT_EQ(inb(Base + DspPort::ReadData), 0xAA);
  EXPECT_FALSE(inb(Base + DspPort::ReadBufferStatus) & 0x80) << "the answer is read once";
  EXPECT_FALSE(inb(Base + DspPort::WriteCommand) & 0x80) << "ready for commands";
}

TEST(SbDsp, CommandsWithAnswers) {
  struct Case {
    const char* name;
    std::vector<DspByte> command;
    std::vector<uint8_t> answer;
  } cases[] = {
      {"version", {DspCommand::GetVersion}, {3, 2}},
      {"speaker off after reset", {DspCommand::GetSpeakerStatus}, {0x00}},
      {"speaker on", {DspCommand::SpeakerOn, DspCommand::GetSpeakerStatus}, {0xFF}},
      {"speaker on then off",
       {DspCommand::SpeakerOn, DspCommand::SpeakerOff, DspCommand::GetSpeakerStatus},
       {0x00}},
      // The parameter is the command byte of Get Speaker Status.
      {"a time constant's parameter is not a command",
       {DspCommand::SetTimeConstant, DspCommand::GetSpeakerStatus, DspCommand::GetSpeakerStatus},
       {0x00}},
      // The sample is the command byte of Get Version.
      {"direct output takes its sample",
       {DspCommand::DirectDac, DspCommand::GetVersion, DspCommand::GetSpeakerStatus},
       {0x00}},
  };
  for (const Case& c : cases) {
    PlatformMachine t;
    ASSERT_TRUE(resetDsp());
    // Bytes go one dsp() call at a time, so a parameter byte equal to a command code shows whether
    // the DSP takes it as a parameter.
    for (DspByte b : c.command) dsp({b});
    for (uint8_t expected : c.answer) {
      EXPECT_TRUE(inb(Base + DspPort::ReadBufferStatus) & 0x80) << c.name;
      EXPECT_EQ(inb(Base + DspPort::ReadData), expected) << c.name;
    }
    EXPECT_FALSE(inb(Base + DspPort::ReadBufferStatus) & 0x80) << c.name << ": nothing more";
  }
}

// The period is (256 - tc) microseconds: 0xD3 gives 45, 0x9C gives 100, 0xE9 gives 23 and 0x00
// gives 256.
TEST(SbDsp, TimeConstantSetsTheByteRate) {
  struct Case {
    uint8_t tc;
    int64_t periodNs;
  } cases[] = {{0xD3, 45'000}, {0x9C, 100'000}, {0xE9, 23'000}, {0x00, 256'000}};
  for (const Case& c : cases) {
    PlatformMachine t;
    dsp({DspCommand::SetTimeConstant, c.tc});
    EXPECT_EQ(t.machine.sbDsp.timeConstant(), c.tc);
    EXPECT_EQ(t.machine.sbDsp.bytePeriodNs(), c.periodNs) << "tc " << int{c.tc};
  }
}

// Length parameters 0x0F, 0x00 are low and high bytes of length - 1, so the block is 16 bytes. The
// interrupt must come at exactly 720,000 ns (16 × 45,000), not at 719,999; after the block the
// output repeats byte 15, and the DMA address has moved 16 bytes on.
TEST(SbDsp, SingleCycleBlockInterruptsAtItsLastByteAndStops) {
  DspMachine m;
  programChannel1(0x59, 0x1000);
  dsp({DspCommand::SpeakerOn, DspCommand::SetTimeConstant, 0xD3, DspCommand::SingleCycleDmaOutput,
       0x0F, 0x00});  // 16 bytes
  m.t.machine.runUntil(16 * PeriodNs - 1);
  EXPECT_TRUE(irqTimes.empty()) << "not before the 16th byte";
  m.t.machine.runUntil(40 * PeriodNs);
  ASSERT_EQ(irqTimes.size(), 1u);
  EXPECT_EQ(irqTimes[0], 16 * PeriodNs) << "at the 16th byte, not at the next timer edge";
  EXPECT_FALSE(m.t.machine.sbDsp.transferring());
  ASSERT_EQ(m.sink.frames.size(), 40u) << "one output byte per period";
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(m.sink.frames[i], i) << "byte " << i;
  EXPECT_EQ(m.sink.frames[39], 15) << "the output holds the last byte";
  EXPECT_EQ(m.sink.frameRateHz, 22222u);
  EXPECT_EQ(m.sink.channels, 1);
  EXPECT_EQ(m.t.machine.dma.channel(1).currentAddress, 16);
}

// Blocks are 8 bytes (0x07, 0x00 is length - 1), so over 24 periods the interrupts fall at
// 360,000, 720,000 and 1,080,000 ns; Exit Auto-Init lets the current block finish and then stops.
TEST(SbDsp, AutoInitInterruptsEveryBlockWhileAcknowledged) {
  struct Case {
    const char* name;
    std::vector<DspByte> start;
    bool acknowledge;
    size_t interrupts;  // in 3 blocks of 8 bytes
  } cases[] = {
      {"auto-init output with Set Block Size, acknowledged",
       {DspCommand::SetBlockSize, 0x07, 0x00, DspCommand::AutoInitDmaOutput},
       true,
       3},
      {"auto-init output, never acknowledged: the line stays up",
       {DspCommand::SetBlockSize, 0x07, 0x00, DspCommand::AutoInitDmaOutput},
       false,
       1},
      {"high-speed auto-init takes the length of the last single-cycle output",
       {DspCommand::SingleCycleDmaOutput, 0x07, 0x00, DspCommand::HighSpeedAutoInitDmaOutput},
       true,
       3},
      {"Exit Auto-Init DMA ends auto-init after the block",
       {DspCommand::SetBlockSize, 0x07, 0x00, DspCommand::AutoInitDmaOutput,
        DspCommand::ExitAutoInitDma},
       true,
       1},
  };
  for (const Case& c : cases) {
    DspMachine m;
    acknowledge = c.acknowledge;
    programChannel1(0x59, 0x1000);
    dsp({DspCommand::SpeakerOn, DspCommand::SetTimeConstant, 0xD3});
    for (DspByte b : c.start) dsp({b});
    m.t.machine.runUntil(24 * PeriodNs);
    EXPECT_EQ(irqTimes.size(), c.interrupts) << c.name;
    for (size_t i = 0; i < irqTimes.size(); ++i) {
      EXPECT_EQ(irqTimes[i], static_cast<int64_t>(8 * (i + 1)) * PeriodNs) << c.name;
    }
    // Only bytes of blocks that ended in an interrupt are checked.
    for (size_t i = 0; i < m.sink.frames.size() && i < 8 * c.interrupts; ++i) {
      EXPECT_EQ(m.sink.frames[i], i) << c.name << ": output byte " << i;
    }
  }
}

// 0xFF, 0x0F sets a 4096-byte length that high-speed auto-init reuses; the speaker staying on
// shows that Speaker Off was dropped, and only a reset ends the mode.
TEST(SbDsp, HighSpeedIgnoresCommandsUntilReset) {
  DspMachine m;
  programChannel1(0x59, 0x1000);
  dsp({DspCommand::SpeakerOn, DspCommand::SetTimeConstant, 0xD3, DspCommand::SingleCycleDmaOutput,
       0xFF, 0x0F, DspCommand::HighSpeedAutoInitDmaOutput});
  EXPECT_TRUE(m.t.machine.sbDsp.highSpeed());
  EXPECT_TRUE(inb(Base + DspPort::WriteCommand) & 0x80) << "reads busy";
  outb(Base + DspPort::WriteCommand, static_cast<uint8_t>(DspCommand::SpeakerOff));  // ignored
  EXPECT_TRUE(m.t.machine.sbDsp.speakerOn());
  EXPECT_TRUE(resetDsp());
  EXPECT_FALSE(m.t.machine.sbDsp.highSpeed());
  EXPECT_FALSE(m.t.machine.sbDsp.transferring());
  EXPECT_FALSE(m.t.machine.sbDsp.speakerOn()) << "a reset turns the speaker off";
}

// Channel 1 is not programmed yet, so the DSP receives no bytes and its block does not advance.
// Once the channel is unmasked at 20 periods, the 8 bytes take until 28 periods, 1,260,000 ns.
TEST(SbDsp, WaitsWhileItsChannelIsMasked) {
  DspMachine m;
  dsp({DspCommand::SpeakerOn, DspCommand::SetTimeConstant, 0xD3, DspCommand::SingleCycleDmaOutput,
       0x07, 0x00});
  m.t.machine.runUntil(20 * PeriodNs);
  EXPECT_TRUE(irqTimes.empty());
  EXPECT_EQ(m.t.machine.sbDsp.blockBytesDone(), 0u) << "no byte came";
  programChannel1(0x59, 0x1000);
  m.t.machine.runUntil(28 * PeriodNs);
  ASSERT_EQ(irqTimes.size(), 1u);
  EXPECT_EQ(irqTimes[0], 28 * PeriodNs);
}

TEST(SbDsp, IrqRequestRaisesTheInterrupt) {
  DspMachine m;
  dsp({DspCommand::IrqRequest});
  // The interrupt is already raised within the first nanosecond of machine time.
  m.t.machine.runUntil(1);
  EXPECT_EQ(irqTimes.size(), 1u);
}

TEST(SbMixer, StereoOutputAlternatesLeftAndRight) {
  DspMachine m;
  // 0x22 sets the stereo bit; the readback shows bits 0 and 4 forced to 1.
  mixer(MixerRegister::OutputControl, 0x22);
  EXPECT_EQ(inb(Base + MixerPort::Data), 0x33) << "bits 0 and 4 read as 1";
  EXPECT_TRUE(m.t.machine.sbMixer.stereo());
  programChannel1(0x59, 0x1000);
  dsp({DspCommand::SpeakerOn, DspCommand::SetTimeConstant, 0xE9, DspCommand::SingleCycleDmaOutput,
       0x0F, 0x00});  // 43,478 bytes a second
  // 16 bytes at 23,000 ns each; in stereo the sink holds one entry per byte, left then right, and
  // a frame of two bytes gives 43,478 / 2 = 21,739 Hz.
  m.t.machine.runUntil(16 * 23'000);
  EXPECT_EQ(m.sink.channels, 2);
  EXPECT_EQ(m.sink.frameRateHz, 21739u) << "a frame takes two bytes";
  ASSERT_EQ(m.sink.frames.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(m.sink.frames[i], i) << "left first";
}

TEST(SbMixer, ResetRestoresMonoAndDefaults) {
  PlatformMachine t;
  mixer(MixerRegister::OutputControl, 0x02);
  mixer(MixerRegister::MasterVolume, 0x00);
  // Writing the reset register puts OutputControl back to 0x11 and MasterVolume to 0x99.
  mixer(MixerRegister::Reset, 0x00);
  EXPECT_FALSE(t.machine.sbMixer.stereo());
  EXPECT_EQ(t.machine.sbMixer.reg(MixerRegister::OutputControl), 0x11);
  EXPECT_EQ(t.machine.sbMixer.reg(MixerRegister::MasterVolume), 0x99);
}

TEST(SbCard, PortIrqAndDmaAreMachineOptions) {
  platform::MachineConfig config;
  config.sbPort = 0x240;
  config.sbIrq = 5;
  config.sbDma = 3;
  // Port 0x240, IRQ 5 and DMA channel 3 replace the defaults; 0x220 then reads 0xFF.
  PlatformMachine t(config);
  CapturingSink sink;
  t.machine.sbDsp.setSink(&sink);
  irqTimes.clear();
  acknowledge = false;
  platform::setIrqVector(5, recordIrq7);
  platform::setIrqMask(5, false);
  outb(config.sbPort + DspPort::Reset, 1);
  outb(config.sbPort + DspPort::Reset, 0);
  EXPECT_EQ(inb(config.sbPort + DspPort::ReadData), 0xAA);
  EXPECT_EQ(inb(Base + DspPort::ReadData), 0xFF) << "nothing at the default port";
  // Channel 3: address port 0x06, count 0x07, page 0x82.
  outb(0x0B, 0x5B);
  outb(0x0C, 0);
  outb(0x06, 0);
  outb(0x06, 0);
  outb(0x82, 0x03);
  outb(0x07, 3);
  outb(0x07, 0);
  outb(0x0A, 0x03);
  const std::vector<DspByte> start = {DspCommand::SetTimeConstant, 0xD3,
                                      DspCommand::SingleCycleDmaOutput, 0x03, 0x00};
  // These writes do not poll the busy bit, unlike dsp(), which uses the default base.
  for (DspByte b : start) outb(config.sbPort + DspPort::WriteCommand, b.value);
  // 4 periods, 180,000 ns, cover the whole block, so exactly one interrupt comes even though the
  // handler does not acknowledge.
  t.machine.runUntil(4 * PeriodNs);
  EXPECT_EQ(irqTimes.size(), 1u) << "IRQ 5 at the block's end";
}

}  // namespace
