#include "platform/keyboard.h"

namespace platform {

void Keyboard::installPorts(PortBus& bus) {
  bus.install(*this, 0x60);
  bus.install(*this, 0x64);
}

uint8_t Keyboard::read8(uint16_t port) {
  if (port == 0x64) return outputFull_ ? 0x1D : 0x1C;  // system flag, keyboard enabled
  if (beforeDataRead) beforeDataRead();
  outputFull_ = false;  // reading does not change the byte, only the status
  return data_;
}

}  // namespace platform
