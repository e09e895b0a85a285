#include "platform/dma.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// The page register of each channel: the AT's wiring, not in channel order.
constexpr std::array<uint16_t, Dma8237::Channels> PagePorts = {0x87, 0x83, 0x81, 0x82};
static_assert(std::tuple_size_v<decltype(DmaState::channels_)> == Dma8237::Channels);
}  // namespace

void Dma8237::installPorts(PortBus& bus) {
  bus.install(*this, 0x00, 16);
  for (uint16_t port : PagePorts) bus.install(*this, port);
}

uint16_t& Dma8237::wordRegister(uint16_t port) {
  // Even ports are the address, odd ports the count; reads see the current
  // registers, writes load base and current together (write8).
  ChannelRegisters& c = channels_[(port >> 1) & 3];
  return (port & 1) ? c.currentCount : c.currentAddress;
}

void Dma8237::masterClear() {
  for (ChannelRegisters& c : channels_) c.masked = true;
  flipFlopHigh_ = false;
  status_ = 0;
}

uint8_t Dma8237::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  if (port < 0x08) {
    // One flip-flop for all registers: each byte access moves it on.
    const uint16_t value = wordRegister(port);
    const bool high = flipFlopHigh_;
    flipFlopHigh_ = !flipFlopHigh_;
    return static_cast<uint8_t>(high ? value >> 8 : value);
  }
  if (port == 0x08) {
    // Reading the status clears its terminal count bits.
    const uint8_t value = status_;
    status_ = 0;
    return value;
  }
  for (int c = 0; c < Channels; ++c) {
    if (PagePorts[c] == port) return channels_[c].page;
  }
  return 0xFF;
}

void Dma8237::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  if (port < 0x08) {
    ChannelRegisters& c = channels_[(port >> 1) & 3];
    uint16_t& base = (port & 1) ? c.baseCount : c.baseAddress;
    base = flipFlopHigh_ ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
                         : static_cast<uint16_t>((base & 0xFF00) | value);
    // A write loads the current register too, even on a running channel.
    wordRegister(port) = base;
    flipFlopHigh_ = !flipFlopHigh_;
    return;
  }
  switch (port) {
    case 0x0A:  // single mask bit
      channels_[value & 3].masked = (value & 0x04) != 0;
      return;
    case 0x0B:  // mode of the channel in bits 1..0
      channels_[value & 3].mode = value;
      return;
    case 0x0C:
      flipFlopHigh_ = false;
      return;
    case 0x0D:
      masterClear();
      return;
    case 0x0E:
      for (ChannelRegisters& c : channels_) c.masked = false;
      return;
    case 0x0F:
      for (int c = 0; c < Channels; ++c) channels_[c].masked = (value >> c) & 1;
      return;
    default:
      break;
  }
  for (int c = 0; c < Channels; ++c) {
    if (PagePorts[c] == port) channels_[c].page = value;
  }
  // The command (0x08) and request (0x09) registers keep the BIOS set-up.
}

bool Dma8237::transferToDevice(int channel, uint8_t& byte) {
  ChannelRegisters& c = channels_[channel & 3];
  if (c.masked || (c.mode & ModeTransferMask) != ModeMemoryToDevice) return false;
  // The address wraps inside its 64 KB page: the page register never counts.
  const uint32_t linear = uint32_t{c.page} << 16 | c.currentAddress;
  byte = memory_.contains(linear, 1) ? *memory_.at(linear) : 0xFF;
  c.currentAddress =
      static_cast<uint16_t>(c.mode & ModeDecrement ? c.currentAddress - 1 : c.currentAddress + 1);
  // The count runs from N - 1 down; passing 0 is terminal count.
  if (c.currentCount-- == 0) reachTerminalCount(channel);
  return true;
}

void Dma8237::reachTerminalCount(int channel) {
  ChannelRegisters& c = channels_[channel & 3];
  status_ = static_cast<uint8_t>(status_ | 1u << (channel & 3));
  if (c.mode & ModeAutoInit) {
    c.currentAddress = c.baseAddress;
    c.currentCount = c.baseCount;
  } else {
    c.masked = true;
  }
}

uint32_t Dma8237::transferToDevice(int channel, uint8_t* out, uint32_t count) {
  ChannelRegisters& c = channels_[channel & 3];
  uint32_t done = 0;
  while (done < count) {
    if (c.masked || (c.mode & ModeTransferMask) != ModeMemoryToDevice) break;
    if (c.mode & ModeDecrement) {
      if (!transferToDevice(channel, out[done])) break;
      ++done;
      continue;
    }
    // Counting up: one copy up to terminal count or the page's end.
    const uint32_t toTerminal = uint32_t{c.currentCount} + 1;
    const uint32_t run = std::min({count - done, toTerminal, 0x10000u - c.currentAddress});
    const uint32_t linear = uint32_t{c.page} << 16 | c.currentAddress;
    if (memory_.contains(linear, run)) {
      std::memcpy(out + done, memory_.at(linear), run);
    } else {
      for (uint32_t i = 0; i < run; ++i) {
        out[done + i] = memory_.contains(linear + i, 1) ? *memory_.at(linear + i) : 0xFF;
      }
    }
    c.currentAddress = static_cast<uint16_t>(c.currentAddress + run);
    done += run;
    if (run < toTerminal) {
      c.currentCount = static_cast<uint16_t>(c.currentCount - run);
      continue;
    }
    // Passing 0: terminal count, as in the single transfer.
    c.currentCount = 0xFFFF;
    reachTerminalCount(channel);
  }
  return done;
}

}  // namespace platform
