#include "platform/pic.h"

#include <array>

namespace platform {

namespace {
// Fully nested priority: the slave's lines sit at master input 2.
constexpr std::array<int, 15> PriorityOrder = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5, 6, 7};

constexpr int rankOf(int irq) {
  for (int rank = 0; rank < static_cast<int>(PriorityOrder.size()); ++rank) {
    if (PriorityOrder[rank] == irq) return rank;
  }
  return static_cast<int>(PriorityOrder.size());
}

void clearHighestInService(uint8_t& isr) {
  for (int bit = 0; bit < 8; ++bit) {
    if (isr & (1u << bit)) {
      isr = static_cast<uint8_t>(isr & ~(1u << bit));
      return;
    }
  }
}
}  // namespace

void Pic::installPorts(PortBus& bus) {
  bus.install(*this, 0x20, 2);
  bus.install(*this, 0xA0, 2);
}

uint8_t Pic::read8(uint16_t port) {
  const int controller = port >= 0xA0 ? Slave : Master;
  // The command port reads the request register, the BIOS's OCW3 default.
  return (port & 1) ? imr_[controller] : irr_[controller];
}

void Pic::write8(uint16_t port, uint8_t value) {
  const int controller = port >= 0xA0 ? Slave : Master;
  if (port & 1) {
    imr_[controller] = value;
  } else if ((value & 0xE0) == 0x20) {
    clearHighestInService(isr_[controller]);  // non-specific EOI
  } else if ((value & 0xE0) == 0x60) {
    isr_[controller] = static_cast<uint8_t>(isr_[controller] & ~(1u << (value & 7)));
  }
  // Initialisation words are not modelled: the BIOS set-up stays as it is.
}

void Pic::raise(int irq) {
  if (irq < 0 || irq > 15) return;
  irr_[irq >> 3] = static_cast<uint8_t>(irr_[irq >> 3] | 1u << (irq & 7));
}

int Pic::blockingPriority() const {
  int rank = static_cast<int>(PriorityOrder.size());
  for (int bit = 0; bit < 8; ++bit) {
    if (!(isr_[Master] & (1u << bit))) continue;
    // Master input 2 in service holds back every slave line.
    const int irq = bit == 2 ? 8 : bit;
    if (rankOf(irq) < rank) rank = rankOf(irq);
  }
  return rank;
}

int Pic::acknowledge() {
  // Nothing requested, the common case: asked at every STI.
  if ((irr_[Master] | irr_[Slave]) == 0) return -1;
  const int blocked = blockingPriority();
  const bool slaveEnabled = !(imr_[Master] & 0x04);
  for (int rank = 0; rank < blocked; ++rank) {
    const int irq = PriorityOrder[rank];
    const int controller = irq >> 3;
    const uint8_t bit = static_cast<uint8_t>(1u << (irq & 7));
    if (!(irr_[controller] & bit) || (imr_[controller] & bit)) continue;
    if (controller == Slave) {
      if (!slaveEnabled || (isr_[Slave] & (bit - 1))) continue;
      isr_[Master] |= 0x04;
    }
    irr_[controller] = static_cast<uint8_t>(irr_[controller] & ~bit);
    isr_[controller] |= bit;
    return irq;
  }
  return -1;
}

uint8_t Pic::mask(int controller) const {
  return imr_[controller & 1];
}

uint8_t Pic::inService(int controller) const {
  return isr_[controller & 1];
}

uint8_t Pic::requests(int controller) const {
  return irr_[controller & 1];
}

}  // namespace platform
