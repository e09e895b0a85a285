#pragma once
// Which sound card the show plays on, with its IRQ, port and rate index.

#include <cstdint>

namespace show {

struct SoundSetup {
  bool enabled = true;     // false: "No sound", the show runs silently
  uint8_t deviceByte = 0;  // 0 Sound Blaster, 1 Gravis Ultrasound, 2 Sound Blaster Pro
  uint8_t irq = 7;
  uint16_t port = 0x220;
  uint8_t rateIndex = 6;
};

// Filled by the dialogue at start, before loading.
extern SoundSetup soundSetup;

}  // namespace show
