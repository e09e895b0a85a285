#pragma once
// The first Intel 8237 DMA controller: channels 0..3, 8-bit transfers, with
// the page registers of the AT (0x87, 0x83, 0x81, 0x82). Only single
// transfers from memory to a device are carried out, which is what a sound
// card asks for; the device pulls its bytes with transferToDevice.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/memory.h"
#include "platform/port_bus.h"

namespace platform {

// The channels' registers, the byte flip-flop and the status: all that a
// program changes in the controller, saved and restored whole
// (Machine::saveState). A field the controller changes belongs here.
struct DmaState {
  struct ChannelRegisters {
    uint16_t baseAddress = 0;
    uint16_t baseCount = 0;
    uint16_t currentAddress = 0;
    uint16_t currentCount = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
    bool masked = true;  // a reset 8237 has every channel masked
    bool operator==(const ChannelRegisters&) const = default;
  };
  std::array<ChannelRegisters, 4> channels_{};
  bool flipFlopHigh_ = false;  // the next address/count access is the high byte
  uint8_t status_ = 0;         // terminal count bits 3..0
  bool operator==(const DmaState&) const = default;
};

class Dma8237 final : public IoDevice, private DmaState {
 public:
  static constexpr int Channels = 4;

  explicit Dma8237(Memory& memory) : memory_(memory) {}
  void installPorts(PortBus& bus);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  // One byte from memory for the device on `channel`: false when the channel
  // is masked or not programmed for memory-to-device transfers (the device
  // then waits). Reaching terminal count reloads the channel (auto-init) or
  // masks it.
  bool transferToDevice(int channel, uint8_t& byte);
  // Up to `count` single transfers in a row into `out`, as that many calls
  // of the above would make them; returns how many the channel gave before
  // it stopped (masked at terminal count, or not set up for reading).
  uint32_t transferToDevice(int channel, uint8_t* out, uint32_t count);
  // The count has passed 0: the status bit, then a reload or the mask.
  void reachTerminalCount(int channel);

  using DmaState::ChannelRegisters;
  const ChannelRegisters& channel(int c) const { return channels_[c & 3]; }
  uint8_t status() const { return status_; }

  const DmaState& state() const { return *this; }
  void restoreState(const DmaState& saved) { DmaState::operator=(saved); }

  // Set by the machine: the devices that use DMA are brought up to the
  // moment of every register access, so it sees the position of that moment.
  std::function<void()> beforeAccess;

 private:
  static constexpr uint8_t ModeAutoInit = 0x10;
  static constexpr uint8_t ModeDecrement = 0x20;
  static constexpr uint8_t ModeTransferMask = 0x0C;
  static constexpr uint8_t ModeMemoryToDevice = 0x08;  // "read transfer"

  uint16_t& wordRegister(uint16_t port);
  void masterClear();

  Memory& memory_;
};

}  // namespace platform
