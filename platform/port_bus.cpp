/*
 * Sends each port access to the device that installed itself on that port, through one pointer
 * slot for each of the 65536 ports. An unclaimed port reads as all ones and drops writes.
 */
#include "platform/port_bus.h"

namespace platform {

uint16_t IoDevice::read16(uint16_t port) {
  const uint8_t low = read8(port);
  // The low byte is read first, so a device whose reads change its state sees them in that order.
  return static_cast<uint16_t>(low | read8(static_cast<uint16_t>(port + 1)) << 8);
}

void IoDevice::write16(uint16_t port, uint16_t value) {
  write8(port, static_cast<uint8_t>(value));
  write8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

PortBus::PortBus() : devices_(0x10000, nullptr) {}

void PortBus::install(IoDevice& device, uint16_t firstPort, uint16_t count) {
  // A later install overwrites earlier ones, and the range stops at 0xFFFF: firstPort 0xFFFF with
  // count 2 claims only 0xFFFF.
  for (uint32_t port = firstPort; port < uint32_t{firstPort} + count && port < 0x10000; ++port) {
    devices_[port] = &device;
  }
}

uint8_t PortBus::read8(uint16_t port) {
  IoDevice* device = devices_[port];
  return device ? device->read8(port) : 0xFF;
}

void PortBus::write8(uint16_t port, uint8_t value) {
  if (IoDevice* device = devices_[port]) device->write8(port, value);
}

uint16_t PortBus::read16(uint16_t port) {
  IoDevice* device = devices_[port];
  // The device at the low port alone takes the whole 16-bit access, even if port + 1 belongs to
  // another device.
  return device ? device->read16(port) : 0xFFFF;
}

void PortBus::write16(uint16_t port, uint16_t value) {
  if (IoDevice* device = devices_[port]) {
    device->write16(port, value);
  }
}

}  // namespace platform
