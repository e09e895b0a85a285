#pragma once
// The VGA as the show uses it: mode 13h (320x200, one byte per pixel at
// 0xA0000) and 80x25 colour text (0xB8000), the DAC with its pixel mask, and
// input status 1 with the vertical retrace of a 70 Hz, 449-line display.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/memory.h"
#include "platform/port_bus.h"

namespace platform {

class Clock;

class Vga final : public IoDevice {
 public:
  static constexpr int Width = 320;
  static constexpr int Height = 200;
  static constexpr int TextColumns = 80;
  static constexpr int TextRows = 25;

  // Display timing of modes 13h and 3: 25.175 MHz dots, 800 dots a line,
  // 449 lines a frame (70.086 Hz); the retrace pulse covers lines 412..413.
  static constexpr int64_t DotHz = 25'175'000;
  static constexpr int64_t DotsPerLine = 800;
  static constexpr int64_t DotsPerFrame = DotsPerLine * 449;
  static constexpr int64_t RetraceStartDot = DotsPerLine * 412;
  static constexpr int64_t RetraceEndDot = DotsPerLine * 414;

  Vga(Memory& memory, const Clock& clock);
  void installPorts(PortBus& bus);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  // INT 10h, AH = 0: program the mode, clear its memory, reset the pixel mask
  // and load the mode's default palette.
  void setMode(uint8_t mode);
  uint8_t mode() const { return mode_; }

  static bool inRetrace(int64_t timeNs);
  static uint8_t inputStatus(int64_t timeNs);
  // The first time after `timeNs` at which the retrace bit changes.
  static int64_t nextRetraceEdge(int64_t timeNs);

  // One DAC entry, 6 bits per component.
  std::array<uint8_t, 3> dacEntry(int index) const { return dac_[index & 255]; }
  void setDacEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
  uint8_t pixelMask() const { return pixelMask_; }

  // The screen as shown: mode 13h through the pixel mask and the DAC, as
  // 0xFFRRGGBB pixels; black in text mode.
  void renderRgb(uint32_t* pixels) const;

  // Set by the machine: a read of input status that would return the same
  // retrace state as the read before it is taken as a poll in a wait loop, so
  // machine time moves to the next change of the retrace bit (and whatever
  // falls due on the way runs) instead of the caller spinning.
  std::function<void(int64_t edgeNs)> waitForRetraceEdge;

  uint8_t* videoMemory() { return memory_.at(MemoryLayout::VideoMemory); }
  const uint8_t* textMemory() const { return memory_.at(MemoryLayout::TextMemory); }

 private:
  Memory& memory_;
  const Clock& clock_;
  uint8_t mode_ = 3;
  std::array<std::array<uint8_t, 3>, 256> dac_{};
  uint8_t pixelMask_ = 0xFF;
  uint8_t readIndex_ = 0, readComponent_ = 0;
  uint8_t writeIndex_ = 0, writeComponent_ = 0;
  uint8_t dacState_ = 0;
  uint8_t lastStatus_ = 0xFF;  // what the last read of input status returned
};

}  // namespace platform
