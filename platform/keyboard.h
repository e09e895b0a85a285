#pragma once
// The keyboard controller as far as the show sees it: port 0x60 holds the
// last byte received from the keyboard, already translated to scan code set
// 1 (make code on press, make | 0x80 on release), until the next one comes.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/port_bus.h"

namespace platform {

// The byte at port 0x60 and whether it has been read: all that changes in
// the controller, saved and restored whole (Machine::saveState).
struct KeyboardState {
  uint8_t data_ = 0;
  bool outputFull_ = false;
  bool operator==(const KeyboardState&) const = default;
};

class Keyboard final : public IoDevice, private KeyboardState {
 public:
  static constexpr uint8_t EscapeMake = 0x01;
  static constexpr uint8_t EscapeBreak = 0x81;

  void installPorts(PortBus& bus);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t, uint8_t) override {}

  // A byte from the keyboard: what the frontends send on key events.
  void receive(uint8_t scanCode) {
    data_ = scanCode;
    outputFull_ = true;
  }
  uint8_t data() const { return data_; }
  // A byte has come that the program has not read yet.
  bool outputFull() const { return outputFull_; }

  const KeyboardState& state() const { return *this; }
  void restoreState(const KeyboardState& saved) { KeyboardState::operator=(saved); }

  // Set by the machine: the show polls port 0x60 once per pass of its main
  // loop, which is where machine time moves and the frontend takes its turn.
  std::function<void()> beforeDataRead;
};

}  // namespace platform
