#pragma once
// The I/O port space. Each device installs itself on the ports it decodes;
// unclaimed ports read 0xFF and ignore writes, like an empty ISA bus.

#include <cstdint>
#include <vector>

namespace platform {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t read8(uint16_t port) = 0;
  virtual void write8(uint16_t port, uint8_t value) = 0;
  // A 16-bit access is two byte accesses, low port first, unless the device
  // decodes word accesses itself.
  virtual uint16_t read16(uint16_t port);
  virtual void write16(uint16_t port, uint16_t value);
};

class PortBus {
 public:
  PortBus();
  void install(IoDevice& device, uint16_t firstPort, uint16_t count = 1);

  uint8_t read8(uint16_t port);
  void write8(uint16_t port, uint8_t value);
  uint16_t read16(uint16_t port);
  void write16(uint16_t port, uint16_t value);

 private:
  std::vector<IoDevice*> devices_;  // one slot per port
};

}  // namespace platform
