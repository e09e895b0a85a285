#include "platform/vga.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/vga_font.h"

namespace platform {

namespace {

// The 24 hues of the BIOS's 256-colour palette, written as indexes into a
// five-level ramp (0 = the block's lowest level, 4 = its highest).
constexpr uint8_t HueLevels[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

// Nine blocks: high, medium and low intensity, each at high, moderate and low
// saturation.
constexpr uint8_t BlockRamps[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

constexpr uint8_t GreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// EGA colour i: bits 2, 1, 0 are red, green, blue at 2/3 intensity; bits 5,
// 4, 3 add 1/3.
std::array<uint8_t, 3> egaColour(int i) {
  auto component = [i](int high, int low) {
    return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
  };
  return {component(2, 5), component(1, 4), component(0, 3)};
}

// The 16 text colours as the attribute controller maps them to EGA colours.
constexpr uint8_t TextColourToEga[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

Vga::Vga(Memory& memory, const Clock& clock) : memory_(memory), clock_(clock) {
  // Power-on state: text mode with its palette and a blank screen.
  setMode(3);
}

void Vga::installPorts(PortBus& bus) {
  bus.install(*this, 0x3C6, 4);
  bus.install(*this, 0x3DA);
}

void Vga::setDacEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  dac_[index & 255] = {static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                       static_cast<uint8_t>(blue & 63)};
}

void Vga::setMode(uint8_t mode) {
  const bool keepMemory = mode & 0x80;
  mode_ = mode & 0x7F;
  pixelMask_ = 0xFF;
  readComponent_ = writeComponent_ = 0;
  cursorLocation_ = 0;
  if (mode_ == 0x13) {
    if (!keepMemory) std::memset(memory_.at(MemoryLayout::VideoMemory), 0, 0x10000);
    for (int i = 0; i < 16; ++i) dac_[i] = egaColour(TextColourToEga[i]);
    for (int i = 0; i < 16; ++i) dac_[16 + i] = {GreyRamp[i], GreyRamp[i], GreyRamp[i]};
    for (int block = 0; block < 9; ++block) {
      for (int hue = 0; hue < 24; ++hue) {
        auto& entry = dac_[32 + block * 24 + hue];
        for (int c = 0; c < 3; ++c) entry[c] = BlockRamps[block][HueLevels[hue][c]];
      }
    }
    // Entries 248..255 keep what they held, as the BIOS leaves them.
  } else {
    if (!keepMemory) {
      uint8_t* text = memory_.at(MemoryLayout::TextMemory);
      for (uint32_t i = 0; i < MemoryLayout::TextMemoryBytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = 0x07;
      }
    }
    for (int i = 0; i < 64; ++i) dac_[i] = egaColour(i);
  }
}

bool Vga::inRetrace(int64_t timeNs) {
  const int64_t dot = ticksAt(timeNs, DotHz) % DotsPerFrame;
  return dot >= RetraceStartDot && dot < RetraceEndDot;
}

uint8_t Vga::inputStatus(int64_t timeNs) {
  const int64_t dot = ticksAt(timeNs, DotHz) % DotsPerFrame;
  const bool retrace = dot >= RetraceStartDot && dot < RetraceEndDot;
  // Bit 0: the beam is outside the active picture (blanking or border).
  const bool blank = dot >= DotsPerLine * 400 || dot % DotsPerLine >= 640;
  return static_cast<uint8_t>((retrace ? 0x08 : 0) | (blank ? 0x01 : 0));
}

int64_t Vga::nextRetraceEdge(int64_t timeNs) {
  const int64_t dots = ticksAt(timeNs, DotHz);
  const int64_t frameStart = dots - dots % DotsPerFrame;
  const int64_t inFrame = dots % DotsPerFrame;
  int64_t edge;
  if (inFrame < RetraceStartDot) {
    edge = frameStart + RetraceStartDot;
  } else if (inFrame < RetraceEndDot) {
    edge = frameStart + RetraceEndDot;
  } else {
    edge = frameStart + DotsPerFrame + RetraceStartDot;
  }
  return timeOfTicks(edge, DotHz);
}

uint8_t Vga::read8(uint16_t port) {
  switch (port) {
    case 0x3C6:
      return pixelMask_;
    case 0x3C7:
      return dacState_;
    case 0x3C8:
      return writeIndex_;
    case 0x3C9: {
      const uint8_t value = dac_[readIndex_][readComponent_];
      if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readIndex_;  // wraps 255 -> 0
      }
      return value;
    }
    case 0x3DA: {
      uint8_t status = inputStatus(clock_.nowNs());
      // Reading the same retrace state again means the reader is polling for
      // a change: let time run to that change instead of spinning.
      if (waitForRetraceEdge && (status & 0x08) == (lastStatus_ & 0x08)) {
        const int64_t edge = nextRetraceEdge(clock_.nowNs());
        waitForRetraceEdge(edge);
        status = inputStatus(edge);
      }
      lastStatus_ = status;
      return status;
    }
    default:
      return 0xFF;
  }
}

void Vga::write8(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C6:
      pixelMask_ = value;
      break;
    case 0x3C7:
      // Read and write positions are kept apart; the show always sets the
      // address before a run of data accesses.
      readIndex_ = value;
      readComponent_ = 0;
      dacState_ = 0x03;
      break;
    case 0x3C8:
      writeIndex_ = value;
      writeComponent_ = 0;
      dacState_ = 0x00;
      break;
    case 0x3C9:
      // The DAC keeps 6 bits per component: the top two bits of a write are dropped.
      dac_[writeIndex_][writeComponent_] = value & 63;
      if (++writeComponent_ == 3) {
        writeComponent_ = 0;
        ++writeIndex_;
      }
      break;
    default:
      break;
  }
}

void Vga::renderRgb(uint32_t* pixels) const {
  if (mode_ != 0x13) {
    std::memset(pixels, 0, sizeof(uint32_t) * Width * Height);
    return;
  }
  std::array<uint32_t, 256> colour;
  for (int i = 0; i < 256; ++i) {
    const auto& entry = dac_[i & pixelMask_];
    auto expand = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    colour[i] = 0xFF000000u | expand(entry[0]) << 16 | expand(entry[1]) << 8 | expand(entry[2]);
  }
  const uint8_t* screen = memory_.at(MemoryLayout::VideoMemory);
  for (int i = 0; i < Width * Height; ++i) pixels[i] = colour[screen[i]];
}

Vga::PictureFormat Vga::pictureFormat() const {
  if (mode_ == 0x13) return {Width, Height};
  return {TextWidth, TextHeight};
}

void Vga::renderPicture(uint32_t* pixels) const {
  if (mode_ == 0x13) {
    renderRgb(pixels);
  } else {
    renderText(pixels);
  }
}

int64_t Vga::frameNumber() const {
  return ticksAt(clock_.nowNs(), DotHz) / DotsPerFrame;
}

void Vga::renderText(uint32_t* pixels) const {
  // The attribute controller turns a text colour into a DAC entry, which goes
  // through the pixel mask like any other.
  std::array<uint32_t, 16> colour;
  for (int i = 0; i < 16; ++i) {
    const auto& entry = dac_[TextColourToEga[i] & pixelMask_];
    auto expand = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    colour[i] = 0xFF000000u | expand(entry[0]) << 16 | expand(entry[1]) << 8 | expand(entry[2]);
  }
  const int64_t frame = frameNumber();
  const bool blinkingShown = frame / CharacterBlinkFrames % 2 == 0;
  const bool cursorShown = frame / CursorBlinkFrames % 2 == 0;
  const uint8_t* text = memory_.at(MemoryLayout::TextMemory);
  for (int cell = 0; cell < TextColumns * TextRows; ++cell) {
    const uint8_t code = text[2 * cell];
    const uint8_t attribute = text[2 * cell + 1];
    const uint32_t background = colour[(attribute >> 4) & 7];
    // Bit 7 blinks: in the off phase the character takes its background colour.
    const bool hidden = (attribute & 0x80) && !blinkingShown;
    const uint32_t foreground = hidden ? background : colour[attribute & 15];
    const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
    const bool cursorHere = cursorShown && cell == cursorLocation_;
    uint32_t* out =
        pixels + (cell / TextColumns) * CellHeight * TextWidth + (cell % TextColumns) * CellWidth;
    for (int line = 0; line < CellHeight; ++line, out += TextWidth) {
      // Nine dots: the glyph's eight, then the repeated eighth or background.
      unsigned dots = static_cast<unsigned>(VgaFont[code][line]) << 1;
      if (lineDrawing) dots |= dots >> 1 & 1;
      if (cursorHere && line >= CursorFirstLine && line <= CursorLastLine) {
        // The cursor lights the whole width of its lines in the character's
        // own foreground colour, blinking or not.
        for (int x = 0; x < CellWidth; ++x) out[x] = colour[attribute & 15];
        continue;
      }
      for (int x = 0; x < CellWidth; ++x) {
        out[x] = dots >> (CellWidth - 1 - x) & 1 ? foreground : background;
      }
    }
  }
}

}  // namespace platform
