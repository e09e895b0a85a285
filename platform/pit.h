#pragma once
// Channel 0 of the 8253/8254 interval timer (ports 0x40 and 0x43), whose
// output drives IRQ 0. Channels 1 and 2 are not used by anything here.

#include <cstdint>

#include "platform/clock.h"
#include "platform/port_bus.h"

namespace platform {

// Channel 0's registers and counting: all that a program changes in the
// timer, saved and restored whole (Machine::saveState). A field the timer
// changes belongs here.
struct PitState {
  uint16_t reload_ = 0;  // the BIOS leaves the divisor at 65536: 18.2 Hz
  uint8_t accessMode_ = 3;
  uint8_t mode_ = 3;
  bool writeHigh_ = false;  // next write of 0x40 is the high byte
  bool readHigh_ = false;
  uint16_t pendingLow_ = 0;
  bool latched_ = false;
  uint16_t latch_ = 0;
  int64_t startNs_ = 0;  // when the current divisor began counting
  int64_t edges_ = 0;    // IRQ edges already delivered since then
  bool operator==(const PitState&) const = default;
};

class Pit final : public IoDevice, private PitState {
 public:
  static constexpr int64_t InputHz = 1'193'182;

  explicit Pit(const Clock& clock) : clock_(clock) {}
  void installPorts(PortBus& bus);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  // The divisor in force; 0 is counted as 65536.
  uint32_t divisor() const { return reload_ == 0 ? 0x10000 : reload_; }
  double rateHz() const { return static_cast<double>(InputHz) / divisor(); }
  // Machine time of the next rising edge of OUT 0, the next IRQ 0.
  int64_t nextEdgeNs() const;
  void edgeDelivered() { ++edges_; }
  // The live count, as a read of port 0x40 would see it at `timeNs`.
  uint16_t counterAt(int64_t timeNs) const;

  const PitState& state() const { return *this; }
  void restoreState(const PitState& saved) { PitState::operator=(saved); }

 private:
  void startCounting();

  const Clock& clock_;
};

}  // namespace platform
