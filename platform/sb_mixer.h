#pragma once
// The Sound Blaster Pro mixer: index at base+4, data at base+5. Only output
// control (register 0Eh, its stereo bit) changes what the card plays; the
// volume registers are kept and read back, and the output is taken at unity
// gain, since their steps are not documented consistently.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/port_bus.h"

namespace platform {

class SbMixer final : public IoDevice {
 public:
  static constexpr uint8_t OutputControl = 0x0E;
  static constexpr uint8_t OutputStereo = 0x02;

  SbMixer() { reset(); }
  void installPorts(PortBus& bus, uint16_t base);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  uint8_t reg(uint8_t index) const { return regs_[index]; }
  bool stereo() const { return (regs_[OutputControl] & OutputStereo) != 0; }

  // Set by the machine: the card is brought up to the moment of each access,
  // and hears of every write of output control (stereo bit, and the restart
  // of its left/right alternation).
  std::function<void()> beforeAccess;
  std::function<void(bool stereo)> outputControlWritten;

 private:
  void reset();

  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
};

}  // namespace platform
