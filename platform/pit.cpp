#include "platform/pit.h"

namespace platform {

void Pit::installPorts(PortBus& bus) {
  bus.install(*this, 0x40);
  bus.install(*this, 0x43);
}

void Pit::startCounting() {
  startNs_ = clock_.nowNs();
  edges_ = 0;
}

int64_t Pit::nextEdgeNs() const {
  // Mode 3 raises OUT once per full period; the first rising edge comes one
  // period after loading.
  return startNs_ + timeOfTicks((edges_ + 1) * divisor(), InputHz);
}

uint16_t Pit::counterAt(int64_t timeNs) const {
  const int64_t elapsed = ticksAt(timeNs - startNs_, InputHz);
  const uint32_t n = divisor();
  if (mode_ == 3) {
    // Square wave: the count runs from N down by 2 in each half period.
    const uint32_t half = n / 2;
    const uint32_t inHalf = static_cast<uint32_t>(elapsed % n) % (half ? half : 1);
    return static_cast<uint16_t>((n & ~1u) - 2 * inHalf);
  }
  return static_cast<uint16_t>(n - static_cast<uint32_t>(elapsed % n));
}

uint8_t Pit::read8(uint16_t port) {
  if (port != 0x40) return 0xFF;
  const uint16_t value = latched_ ? latch_ : counterAt(clock_.nowNs());
  uint8_t result;
  if (accessMode_ == 1) {
    result = static_cast<uint8_t>(value);
    latched_ = false;
  } else if (accessMode_ == 2) {
    result = static_cast<uint8_t>(value >> 8);
    latched_ = false;
  } else {
    result = static_cast<uint8_t>(readHigh_ ? value >> 8 : value);
    if (readHigh_) latched_ = false;
    readHigh_ = !readHigh_;
  }
  return result;
}

void Pit::write8(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) != 0) return;  // only counter 0 is modelled
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {
      // Counter latch: frozen until read; a second latch before then is ignored.
      if (!latched_) {
        latch_ = counterAt(clock_.nowNs());
        latched_ = true;
        readHigh_ = false;
      }
      return;
    }
    accessMode_ = access;
    mode_ = (value >> 1) & 7;
    if (mode_ > 5) mode_ &= 3;
    writeHigh_ = false;
    readHigh_ = false;
    latched_ = false;
    return;
  }
  if (port != 0x40) return;
  if (accessMode_ == 1) {
    reload_ = value;
    startCounting();
  } else if (accessMode_ == 2) {
    reload_ = static_cast<uint16_t>(value << 8);
    startCounting();
  } else if (!writeHigh_) {
    pendingLow_ = value;
    writeHigh_ = true;
  } else {
    reload_ = static_cast<uint16_t>(pendingLow_ | value << 8);
    writeHigh_ = false;
    startCounting();  // the new divisor counts from the second byte on
  }
}

}  // namespace platform
