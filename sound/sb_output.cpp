#include "sound/sb_output.h"

#include <algorithm>
#include <cstring>

#include "platform/extender.h"
#include "sound/commands.h"
#include "sound/mixer.h"

namespace sound {

const std::array<uint16_t, RateCount> RateTable = {10000, 12048, 14085, 16129, 17857, 20000,
                                                   22222, 23809, 26316, 27778, 30303, 32258,
                                                   34482, 35714, 38461, 40000, 41667, 43478};
const std::array<uint8_t, RateCount> TimeConstantTable = {0x9C, 0xAD, 0xB9, 0xC2, 0xC8, 0xCE,
                                                          0xD3, 0xD6, 0xDA, 0xDC, 0xDF, 0xE1,
                                                          0xE3, 0xE4, 0xE6, 0xE7, 0xE8, 0xE9};

SbOutputState sbOutputState;

namespace {

// DSP ports, from soundPort.
constexpr uint16_t DspReset = 0x06;
constexpr uint16_t DspReadData = 0x0A;
constexpr uint16_t DspWriteData = 0x0C;
constexpr uint16_t DspReadStatus = 0x0E;
constexpr uint8_t DspReady = 0x80;  // bit 7: busy on write status, data on read status
constexpr uint8_t DspResetAnswer = 0xAA;
constexpr uint32_t DspWaitReads = 65536;
constexpr int DspResetDataReads = 100;

// DSP commands.
constexpr uint8_t DspSpeakerOn = 0xD1;
constexpr uint8_t DspTimeConstant = 0x40;
constexpr uint8_t DspSingleCycle = 0x14;
constexpr uint8_t DspHighSpeedAutoInit = 0x90;

// 8237 ports of channel 1.
constexpr uint16_t DmaAddress1 = 0x02;
constexpr uint16_t DmaCount1 = 0x03;
constexpr uint16_t DmaSingleMask = 0x0A;
constexpr uint16_t DmaMode = 0x0B;
constexpr uint16_t DmaClearFlipFlop = 0x0C;
constexpr uint16_t DmaPage1 = 0x83;
constexpr uint8_t DmaMaskChannel1 = 0x05;
constexpr uint8_t DmaUnmaskChannel1 = 0x01;
// Channel 1, read transfer (memory to device), auto-init, increment, single.
constexpr uint8_t DmaModeRing = 0x59;

constexpr uint16_t MasterPicCommand = 0x20;
constexpr uint16_t SlavePicCommand = 0xA0;
constexpr uint8_t EndOfInterrupt = 0x20;

constexpr uint32_t LowBlockBytes = 0x2000;
constexpr uint32_t RingPageLimit = 0xF000;
constexpr uint32_t PositionReads = 3;

uint16_t dspPort(uint16_t offset) {
  return static_cast<uint16_t>(commandState.soundPort + offset);
}

// Length - 1, low byte first.
void dspSingleCycle(uint16_t lengthMinusOne) {
  dspWrite(DspSingleCycle);
  dspWrite(static_cast<uint8_t>(lengthMinusOne));
  dspWrite(static_cast<uint8_t>(lengthMinusOne >> 8));
}

// The channel's address relative to the ring; interrupts are held off only
// between the two byte reads.
uint16_t readRingPosition() {
  platform::disableInterrupts();
  const uint8_t low = platform::inb(DmaAddress1);
  const uint8_t high = platform::inb(DmaAddress1);
  platform::enableInterrupts();
  return static_cast<uint16_t>((low | high << 8) - sbOutputState.dmaRingAddress);
}

}  // namespace

bool allocateOutputBuffers() {
  uint8_t* mixerBlock = platform::allocHigh(MixerMemoryBytes);
  if (!mixerBlock) return false;
  uint8_t* low = platform::allocLow(LowBlockBytes);
  if (!low) return false;
  // The 8237 cannot cross a 64 KB page: a block that starts too near a page
  // end holds the ring in its second half.
  sbOutputState.dmaRing =
      (platform::nearToLinear(low) & 0xFFFF) > RingPageLimit ? low + RingBytes : low;
  const uint32_t physical = platform::nearToLinear(sbOutputState.dmaRing);
  sbOutputState.dmaRingAddress = static_cast<uint16_t>(physical);
  sbOutputState.dmaRingPage = static_cast<uint8_t>(physical >> 16);
  std::memset(sbOutputState.dmaRing, 0x80, RingBytes);
  setUpMixerMemory(mixerBlock);
  buildMixTables(commandState.musicPlayer);
  setUpMixLoop((commandState.musicPlayer.state.playerFlags & player::stereo) != 0);
  return true;
}

void dspWrite(uint8_t value) {
  // Gives up waiting after 65,536 reads and writes all the same.
  for (uint32_t i = 0; i < DspWaitReads; ++i) {
    if (!(platform::inb(dspPort(DspWriteData)) & DspReady)) break;
  }
  platform::outb(dspPort(DspWriteData), value);
}

bool dspReset() {
  platform::outb(dspPort(DspReset), 1);
  // The DSP wants the reset line high for at least 3 microseconds.
  for (int i = 0; i < 100; ++i) {
    [[maybe_unused]] volatile int spin = i;
  }
  platform::outb(dspPort(DspReset), 0);
  for (uint32_t i = 0; i < DspWaitReads; ++i) {
    if (platform::inb(dspPort(DspReadStatus)) & DspReady) break;
  }
  for (int i = 0; i < DspResetDataReads; ++i) {
    if (platform::inb(dspPort(DspReadData)) == DspResetAnswer) return true;
  }
  return false;
}

bool dspInit(uint8_t rateIndex) {
  if (!dspReset()) return false;
  dspWrite(DspSpeakerOn);
  dspWrite(DspTimeConstant);
  // An index beyond the table is not valid input; it takes the last rate.
  dspWrite(TimeConstantTable[std::min<uint8_t>(rateIndex, RateCount - 1)]);
  return true;
}

void dmaProgram() {
  platform::outb(DmaSingleMask, DmaMaskChannel1);
  platform::outb(DmaMode, DmaModeRing);
  platform::outb(DmaClearFlipFlop, 0xFF);
  platform::outb(DmaAddress1, static_cast<uint8_t>(sbOutputState.dmaRingAddress));
  platform::outb(DmaAddress1, static_cast<uint8_t>(sbOutputState.dmaRingAddress >> 8));
  platform::outb(DmaPage1, sbOutputState.dmaRingPage);
  platform::outb(DmaCount1, static_cast<uint8_t>(RingBytes - 1));
  platform::outb(DmaCount1, static_cast<uint8_t>((RingBytes - 1) >> 8));
  platform::outb(DmaSingleMask, DmaUnmaskChannel1);
}

void sbStartOutput() {
  if (commandState.musicPlayer.state.deviceKind == player::deviceSoundBlaster) {
    // One single-cycle block at a time; the interrupt starts the next, and
    // the DMA channel wraps to the ring's start by itself.
    dmaProgram();
    dspSingleCycle(RingBytes - 1);
    return;
  }
  // A one-byte transfer first, then the ring in high-speed auto-init
  // blocks of the length that the single-cycle command loaded: the DSP then
  // plays the ring without further commands.
  dspSingleCycle(0);
  dmaProgram();
  dspSingleCycle(RingBytes - 1);
  dspWrite(DspHighSpeedAutoInit);
}

void sbStopOutput() {
  platform::outb(DmaSingleMask, DmaMaskChannel1);
  platform::outb(DmaClearFlipFlop, 0);
  platform::outb(DmaSingleMask, DmaUnmaskChannel1);
  // The reset ends any transfer, high-speed ones included; the DSP is left
  // with the speaker on at the lowest rate.
  dspInit(0);
}

void sbInterrupt() {
  if (commandState.musicPlayer.state.deviceKind == player::deviceSoundBlaster) {
    platform::inb(dspPort(DspReadStatus));  // acknowledge
    dspSingleCycle(RingBytes - 1);
  }
  platform::outb(MasterPicCommand, EndOfInterrupt);
  platform::outb(SlavePicCommand, EndOfInterrupt);
}

void refillRing() {
  // A read whose low byte wrapped between its halves is 256 too large, and
  // a ring that wrapped between two reads gives a smaller value: the first
  // later read below the first one is taken.
  uint16_t taken = readRingPosition();
  for (uint32_t i = 0; i < PositionReads; ++i) {
    const uint16_t again = readRingPosition();
    if (again < taken) {
      taken = again;
      break;
    }
  }
  const uint32_t p = taken & 0xFFCu;
  if (p == sbOutputState.ringPosition) return;
  const uint32_t old = sbOutputState.ringPosition;
  sbOutputState.ringPosition = p;
  if (p > old) {
    renderSpan(old, p - old);
  } else {
    renderSpan(old, RingBytes - old);
    if (p != 0) renderSpan(0, p);
  }
}

void renderSpan(uint32_t offset, uint32_t count) {
  if (!sbOutputState.dmaRing || offset >= RingBytes) return;
  sound::renderSpan(commandState.musicPlayer, sbOutputState.dmaRing + offset,
                    std::min(count, RingBytes - offset));
}

}  // namespace sound
