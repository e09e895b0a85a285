// The 8237 DMA controller's channels as a sound card pulls bytes through them.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/extender.h"
#include "platform_machine.h"

namespace {

using platform::inb;
using platform::outb;
using testing_support::PlatformMachine;

constexpr uint32_t Buffer = 0x30000;  // conventional memory, inside one page

// Channel 1 over `bytes` bytes at Buffer + offset, in `mode`, unmasked.
void programChannel1(uint8_t mode, uint16_t offset, uint16_t bytes) {
  outb(0x0A, 0x05);
  outb(0x0B, mode);
  // Clears the byte flip-flop so the first address write lands in the low byte and the second in
  // the high byte.
  outb(0x0C, 0);
  outb(0x02, static_cast<uint8_t>(offset));
  outb(0x02, static_cast<uint8_t>(offset >> 8));
  // The page register takes address bits 16 to 23: Buffer 0x30000 gives page 0x03.
  outb(0x83, static_cast<uint8_t>(Buffer >> 16));
  // The count register holds one less than the bytes to move: 8 bytes are programmed as 7, and
  // terminal count comes when it steps from 0 to 0xFFFF.
  outb(0x03, static_cast<uint8_t>(bytes - 1));
  outb(0x03, static_cast<uint8_t>((bytes - 1) >> 8));
  outb(0x0A, 0x01);
}

// Reads a 16-bit register as two byte reads, low byte first; the caller must have the flip-flop at
// the low byte.
uint16_t readWord(uint16_t port) {
  const uint8_t low = inb(port);
  return static_cast<uint16_t>(low | inb(port) << 8);
}

TEST(Dma, RegistersReadBackThroughTheFlipFlop) {
  PlatformMachine t;
  programChannel1(0x59, 0x1234, 0x100);
  // Programming left the flip-flop in a known state, but clearing it here makes each readWord
  // below start on the low byte.
  outb(0x0C, 0);
  EXPECT_EQ(readWord(0x02), 0x1234);
  // 0x100 bytes read back as the programmed count 0x00FF.
  EXPECT_EQ(readWord(0x03), 0x00FF);
  EXPECT_EQ(inb(0x83), 0x03);
  inb(0x02);  // one byte read leaves the flip-flop at the high byte
  EXPECT_EQ(inb(0x02), 0x12);
  const auto& c = t.machine.dma.channel(1);
  EXPECT_EQ(c.mode, 0x59);
  EXPECT_FALSE(c.masked);
}

TEST(Dma, TransfersWalkTheBufferAndReachTerminalCount) {
  struct Case {
    const char* name;
    uint8_t mode;
    int transfers;
    // For 8 bytes at 0x100, three increments leave address 0x103 and count 7 - 3 = 4; auto-init
    // after the eighth byte reloads 0x100 and 7.
    uint16_t address, count;  // current registers after the transfers
    bool masked;
    // The status register's low nibble has one terminal-count bit per channel, so channel 1 is
    // 0x02.
    uint8_t status;  // terminal count bits
  } cases[] = {
      {"auto-init, partway", 0x59, 3, 0x0103, 0x0004, false, 0x00},
      {"auto-init, at terminal count it reloads", 0x59, 8, 0x0100, 0x0007, false, 0x02},
      {"auto-init, a second lap", 0x59, 11, 0x0103, 0x0004, false, 0x02},
      {"single, masks itself at terminal count", 0x49, 8, 0x0108, 0xFFFF, true, 0x02},
      {"decrementing", 0x69, 3, 0x00FD, 0x0004, false, 0x00},
  };
  for (const Case& c : cases) {
    PlatformMachine t;
    uint8_t* memory = t.machine.memory.at(Buffer);
    // Fills memory with i * 7 so each byte gives away the offset it came from.
    for (int i = 0; i < 0x200; ++i) memory[i] = static_cast<uint8_t>(i * 7);
    programChannel1(c.mode, 0x100, 8);
    // Mode bit 5 selects a decrementing address.
    const bool down = (c.mode & 0x20) != 0;
    for (int i = 0; i < c.transfers; ++i) {
      uint8_t byte = 0;
      ASSERT_TRUE(t.machine.dma.transferToDevice(1, byte)) << c.name << ", transfer " << i;
      // Offsets repeat every 8 transfers, because auto-init restarts the 8-byte block; the
      // single-cycle case stops after 8 and never wraps.
      const int lapPos = i % 8;
      const int offset = 0x100 + (down ? -lapPos : lapPos);
      EXPECT_EQ(byte, static_cast<uint8_t>(offset * 7)) << c.name << ", transfer " << i;
    }
    outb(0x0C, 0);
    EXPECT_EQ(readWord(0x02), c.address) << c.name;
    EXPECT_EQ(readWord(0x03), c.count) << c.name;
    EXPECT_EQ(t.machine.dma.channel(1).masked, c.masked) << c.name;
    EXPECT_EQ(inb(0x08) & 0x0F, c.status) << c.name;
    EXPECT_EQ(inb(0x08) & 0x0F, 0) << c.name << ": reading the status clears it";
  }
}

TEST(Dma, AMaskedOrWrongModeChannelDeliversNothing) {
  PlatformMachine t;
  uint8_t byte = 0;
  EXPECT_FALSE(t.machine.dma.transferToDevice(1, byte)) << "every channel is masked at reset";
  programChannel1(0x55, 0, 16);  // write transfer: device to memory
  EXPECT_FALSE(t.machine.dma.transferToDevice(1, byte));
  programChannel1(0x59, 0, 16);
  // Setting the mask bit alone blocks transfers even though the mode is right.
  outb(0x0A, 0x05);
  EXPECT_FALSE(t.machine.dma.transferToDevice(1, byte));
  outb(0x0A, 0x01);
  EXPECT_TRUE(t.machine.dma.transferToDevice(1, byte));
  outb(0x0D, 0);  // master clear masks all
  EXPECT_FALSE(t.machine.dma.transferToDevice(1, byte));
}

TEST(Dma, AddressWrapsInsideItsPage) {
  PlatformMachine t;
  // Marks the page's last byte and its first byte; only the low 16 address bits count, so 0xFFFF
  // plus one reads 0x30000 and not 0x40000.
  t.machine.memory.at(Buffer)[0xFFFF] = 0x11;
  t.machine.memory.at(Buffer)[0] = 0x22;
  programChannel1(0x59, 0xFFFF, 4);
  uint8_t first = 0, second = 0;
  t.machine.dma.transferToDevice(1, first);
  t.machine.dma.transferToDevice(1, second);
  EXPECT_EQ(first, 0x11);
  EXPECT_EQ(second, 0x22) << "the page register does not count";
  EXPECT_EQ(t.machine.dma.channel(1).page, 0x03);
}

TEST(Dma, StretchesOfTransfersMatchSingleOnes) {
  // The same channel set-ups run one transfer at a time and in stretches of
  // varied lengths: the same bytes, the same registers, the same stop.
  struct Case {
    const char* what;
    uint8_t mode;
    uint16_t offset, bytes;
  } cases[] = {
      {"auto-init, increment", 0x59, 0x0100, 700},
      {"single cycle: masked at terminal count", 0x49, 0x0100, 700},
      {"across the page's end", 0x59, 0xFF00, 0x300},
      {"decrement", 0x79, 0x0800, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = [&](bool stretches) {
      PlatformMachine t;
      for (uint32_t i = 0; i < 0x20000; ++i) {
        *t.machine.memory.at(Buffer + i) = static_cast<uint8_t>(i * 7 + (i >> 8));
      }
      programChannel1(c.mode, c.offset, c.bytes);
      std::vector<uint8_t> got;
      // Stretch lengths run 1, 6, 31, 59, 5, and on, from stretch * 5 % 97 + 1, so they vary
      // between 1 and 97.
      uint32_t stretch = 1;
      for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> out(stretch);
        uint32_t n = 0;
        if (stretches) {
          n = t.machine.dma.transferToDevice(1, out.data(), stretch);
        } else {
          while (n < stretch && t.machine.dma.transferToDevice(1, out[n])) ++n;
        }
        // Keeps only the bytes delivered; the rest of out stays unused.
        got.insert(got.end(), out.begin(), out.begin() + n);
        stretch = stretch * 5 % 97 + 1;
      }
      const auto& ch = t.machine.dma.channel(1);
      // Appends the channel's registers, mask and status, so the two runs must also agree on where
      // they stopped.
      got.push_back(static_cast<uint8_t>(ch.currentAddress));
      got.push_back(static_cast<uint8_t>(ch.currentAddress >> 8));
      got.push_back(static_cast<uint8_t>(ch.currentCount));
      got.push_back(static_cast<uint8_t>(ch.currentCount >> 8));
      got.push_back(ch.masked);
      got.push_back(t.machine.dma.status());
      return got;
    };
    EXPECT_EQ(run(true), run(false));
  }
}

}  // namespace
