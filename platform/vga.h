#pragma once
// The VGA as the show uses it: mode 13h (320x200, one byte per pixel at
// 0xA0000) and 80x25 colour text (0xB8000, shown through the character ROM as
// 720x400 dots), the DAC with its pixel mask, and input status 1 with the
// vertical retrace of a 70 Hz, 449-line display.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/memory.h"
#include "platform/port_bus.h"

namespace platform {

class Clock;

// The mode, the DAC with its indices, the cursor and the retrace poll: all
// that a program changes in the VGA besides its memory, saved and restored
// whole (Machine::saveState). A field the VGA changes belongs here.
struct VgaState {
  uint8_t mode_ = 3;
  std::array<std::array<uint8_t, 3>, 256> dac_{};
  uint8_t pixelMask_ = 0xFF;
  uint8_t readIndex_ = 0, readComponent_ = 0;
  uint8_t writeIndex_ = 0, writeComponent_ = 0;
  uint8_t dacState_ = 0;
  uint8_t lastStatus_ = 0xFF;  // what the last read of input status returned
  uint16_t cursorLocation_ = 0;
  bool operator==(const VgaState&) const = default;
};

class Vga final : public IoDevice, private VgaState {
 public:
  static constexpr int Width = 320;
  static constexpr int Height = 200;
  static constexpr int TextColumns = 80;
  static constexpr int TextRows = 25;

  // Text mode: each cell is 9 dots wide and 16 lines tall. The character ROM
  // gives 8 dots; the 9th repeats the 8th for the line-drawing characters
  // C0h..DFh, so their lines join, and is background for all others.
  static constexpr int CellWidth = 9;
  static constexpr int CellHeight = 16;
  static constexpr int TextWidth = TextColumns * CellWidth;  // 720
  static constexpr int TextHeight = TextRows * CellHeight;   // 400
  // The cursor the BIOS sets for 16-line cells covers lines 13 and 14, and
  // blinks 8 frames on, 8 off; characters with attribute bit 7 blink 16 on,
  // 16 off, counted in frames of the 70 Hz display.
  static constexpr int CursorFirstLine = 13;
  static constexpr int CursorLastLine = 14;
  static constexpr int64_t CursorBlinkFrames = 8;
  static constexpr int64_t CharacterBlinkFrames = 16;

  // The largest picture renderPicture writes.
  static constexpr int MaxPictureWidth = TextWidth;
  static constexpr int MaxPictureHeight = TextHeight;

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

  // The size of the current mode's picture, and the shape of the screen it
  // fills: both modes fill a 4:3 monitor, so their dots are not square.
  struct PictureFormat {
    int width;
    int height;
    int aspectWidth = 4;
    int aspectHeight = 3;
  };
  PictureFormat pictureFormat() const;
  // The current mode's picture, pictureFormat() in size: mode 13h as
  // renderRgb gives it, any other mode as 80x25 text.
  void renderPicture(uint32_t* pixels) const;
  // The text screen at TextWidth x TextHeight, 0xFFRRGGBB: each cell's
  // character through the character ROM, its attribute's foreground (bits
  // 0..3) and background (bits 4..6) colours through the attribute
  // controller's palette and the DAC, bit 7 blinking the foreground, and the
  // cursor, with the blinking phases taken from the machine's clock.
  void renderText(uint32_t* pixels) const;

  // The CRT controller's cursor location: the cell (row * 80 + column) the
  // cursor is drawn in; one outside the screen hides it. The BIOS sets it.
  void setCursorLocation(uint16_t cell) { cursorLocation_ = cell; }
  uint16_t cursorLocation() const { return cursorLocation_; }
  // Frames of the 70 Hz display since the machine was switched on.
  int64_t frameNumber() const;

  // Set by the machine: a read of input status that would return the same
  // retrace state as the read before it is taken as a poll in a wait loop, so
  // machine time moves to the next change of the retrace bit (and whatever
  // falls due on the way runs) instead of the caller spinning.
  std::function<void(int64_t edgeNs)> waitForRetraceEdge;

  uint8_t* videoMemory() { return memory_.at(MemoryLayout::VideoMemory); }
  const uint8_t* textMemory() const { return memory_.at(MemoryLayout::TextMemory); }

  const VgaState& state() const { return *this; }
  void restoreState(const VgaState& saved) { VgaState::operator=(saved); }

 private:
  Memory& memory_;
  const Clock& clock_;
};

}  // namespace platform
