#pragma once
// The two 8259A interrupt controllers of an AT: master at 0x20/0x21, slave at
// 0xA0/0xA1 cascaded on master input 2, as the BIOS programs them (edge
// triggered, fully nested, non-specific end of interrupt).

#include <cstdint>

#include "platform/port_bus.h"

namespace platform {

// The controllers' registers: all that a program changes in them, saved and
// restored whole (Machine::saveState). A field the controllers change
// belongs here.
struct PicState {
  uint8_t imr_[2] = {0xB8, 0x8D};  // as a PC leaves them: timer, keyboard, cascade, ... enabled
  uint8_t irr_[2] = {0, 0};
  uint8_t isr_[2] = {0, 0};
  bool operator==(const PicState&) const = default;
};

class Pic final : public IoDevice, private PicState {
 public:
  void installPorts(PortBus& bus);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  // A rising edge on IRQ line `irq` (0..15): latched until acknowledged.
  void raise(int irq);
  // Takes the highest-priority request that is unmasked and not held back by
  // an interrupt in service, moves it to in-service and returns its number;
  // -1 when none can be delivered.
  int acknowledge();

  uint8_t mask(int controller) const;
  uint8_t inService(int controller) const;
  uint8_t requests(int controller) const;

  const PicState& state() const { return *this; }
  void restoreState(const PicState& saved) { PicState::operator=(saved); }

 private:
  static constexpr int Master = 0;
  static constexpr int Slave = 1;
  int blockingPriority() const;  // the priority rank at and below which requests wait
};

}  // namespace platform
