// A machine's saved state: its pages shared with the state saved before, and
// a restore that puts memory, the pools, the DRAM, the devices and the clock
// back as they were, whatever ran in between.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/page_image.h"
#include "platform_machine.h"

namespace {

using platform::Gf1Port;
using platform::Gf1Register;
using platform::PageImage;
using testing_support::PlatformMachine;

TEST(PageImage, SharesUnchangedPagesKeepsNoZeroPagesAndWritesTheBytesBack) {
  // Three and a half pages: data, zeros, data, and half a page of data.
  constexpr uint32_t Length = 3 * PageImage::PageBytes + PageImage::PageBytes / 2;
  std::vector<uint8_t> bytes(Length, 0);
  for (uint32_t i = 0; i < PageImage::PageBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 1);
  bytes[2 * PageImage::PageBytes + 5] = 9;
  bytes[Length - 1] = 7;

  const PageImage first = PageImage::capture(bytes.data(), Length, nullptr);
  EXPECT_EQ(first.pageCount(), 4u);
  EXPECT_EQ(first.newPages(), 3u) << "the page of zeros is no page";

  bytes[2 * PageImage::PageBytes + 6] = 1;  // one page changes
  const PageImage second = PageImage::capture(bytes.data(), Length, &first);
  EXPECT_EQ(second.newPages(), 1u);
  EXPECT_FALSE(second == first);
  EXPECT_TRUE(PageImage::capture(bytes.data(), Length, nullptr) == second)
      << "the same bytes, whichever pages hold them";

  std::vector<uint8_t> target(Length, 0xEE);
  first.copyTo(target.data());
  bytes[2 * PageImage::PageBytes + 6] = 0;
  EXPECT_EQ(target, bytes);
}

struct GusMachine : PlatformMachine {
  void reg8(Gf1Register reg, uint8_t value) {
    machine.gf1.write8(0x240 + Gf1Port::RegisterSelect, platform::gf1WriteSelect(reg));
    machine.gf1.write8(0x240 + Gf1Port::DataHigh, value);
  }
  void poke(uint32_t address, uint8_t value) {
    machine.gf1.write8(0x240 + Gf1Port::RegisterSelect,
                       platform::gf1WriteSelect(Gf1Register::DramIoAddressLow));
    machine.gf1.write16(0x240 + Gf1Port::DataLow, static_cast<uint16_t>(address));
    reg8(Gf1Register::DramIoAddressHigh, static_cast<uint8_t>(address >> 16));
    machine.gf1.write8(0x240 + Gf1Port::DramData, value);
  }
};

TEST(MachineState, RestoreUndoesWhatRanAfterTheSave) {
  GusMachine t;
  platform::Machine& m = t.machine;
  uint8_t* block = m.memory.allocHigh(10000);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 10000);
  m.memory.at(0x500)[0] = 0x11;
  t.poke(0x1234, 0x42);
  t.reg8(Gf1Register::ActiveVoices, 0xC0 | 19);
  m.clock().advanceTo(5'000'000);
  const uint32_t highFree = m.memory.highFree();

  const platform::MachineState saved = m.saveState();
  EXPECT_EQ(m.saveState(&saved).newPages(), 0u) << "nothing changed since";

  // What runs after the save: writes everywhere, a new block, time.
  std::memset(block, 0xA5, 100);
  m.memory.at(0x500)[0] = 0x22;
  uint8_t* later = m.memory.allocHigh(3 * PageImage::PageBytes);
  ASSERT_NE(later, nullptr);
  std::memset(later, 0x77, 3 * PageImage::PageBytes);
  t.poke(0x1234, 0x43);
  t.poke(0x80000, 0x44);
  t.reg8(Gf1Register::ActiveVoices, 0xC0 | 27);
  m.clock().advanceTo(9'000'000);
  const platform::MachineState after = m.saveState(&saved);
  // The block's first page, the page at 0x500, the new block's three or
  // four pages and two pages of DRAM: only the pages that changed.
  EXPECT_GE(after.newPages(), 7u);
  EXPECT_LE(after.newPages(), 8u);
  EXPECT_FALSE(after == saved);

  m.restoreState(saved);
  EXPECT_EQ(m.clock().nowNs(), 5'000'000);
  EXPECT_EQ(block[0], 0x5A);
  EXPECT_EQ(block[9999], 0x5A);
  EXPECT_EQ(m.memory.at(0x500)[0], 0x11);
  EXPECT_EQ(m.memory.highFree(), highFree);
  EXPECT_EQ(later[0], 0) << "memory handed out after the save is as it was: zeros";
  EXPECT_EQ(m.gf1.dram(0x1234), 0x42);
  EXPECT_EQ(m.gf1.dram(0x80000), 0);
  EXPECT_EQ(m.gf1.activeVoices(), 20);
  EXPECT_TRUE(m.saveState() == saved);

  // And forward again, to the later state.
  m.restoreState(after);
  EXPECT_EQ(m.clock().nowNs(), 9'000'000);
  EXPECT_EQ(later[0], 0x77);
  EXPECT_EQ(m.gf1.dram(0x80000), 0x44);
  EXPECT_EQ(m.gf1.activeVoices(), 28);
}

}  // namespace
