#include "player/module.h"

#include "player/sequencer.h"

namespace player {

uint8_t imageByte(std::span<const uint8_t> image, uint64_t offset) {
  return offset < image.size() ? image[offset] : 0;
}

uint16_t imageWord(std::span<const uint8_t> image, uint64_t offset) {
  return static_cast<uint16_t>(imageByte(image, offset) | imageByte(image, offset + 1) << 8);
}

uint32_t imageDword(std::span<const uint8_t> image, uint64_t offset) {
  return imageWord(image, offset) | static_cast<uint32_t>(imageWord(image, offset + 2)) << 16;
}

InstrumentHeader readInstrument(const Player& p, uint8_t instrument) {
  const std::span<const uint8_t> image = p.state.moduleImage;
  InstrumentHeader h;
  h.sampleData = image.data() + image.size();
  // An instrument number beyond the module's count names an empty
  // instrument rather than reading the pattern pointers as headers.
  if (instrument >= p.state.instrumentCount) return h;
  const uint64_t pointerAt = uint64_t{headerOrderList} + p.state.orderCount + 2u * instrument;
  const uint64_t header = uint64_t{imageWord(image, pointerAt)} * 16;
  // A header that does not fit in the image is taken as empty too.
  if (pointerAt + 2 > image.size() || header + instrumentHeaderUsed > image.size()) return h;

  h.present = true;
  h.headerOffset = static_cast<uint32_t>(header);
  h.sampleLength = imageDword(image, header + instrumentLength);
  h.loopStart = imageDword(image, header + instrumentLoopStart);
  h.loopEnd = imageDword(image, header + instrumentLoopEnd);
  h.volume = imageByte(image, header + instrumentVolume);
  h.flags = imageByte(image, header + instrumentFlags);
  h.c2spd = imageDword(image, header + instrumentC2spdField);
  const uint64_t sample = uint64_t{imageWord(image, header + instrumentSamplePointer)} * 16;
  if (sample < image.size()) {
    h.sampleData = image.data() + sample;
    h.sampleAvailable = static_cast<uint32_t>(image.size() - sample);
  }
  return h;
}

uint8_t orderEntry(const Player& p, uint32_t index) {
  // The list ends at orderCount even without its closing 0xFF, so a jump
  // past the list or a list that lacks the 0xFF cannot read on into the
  // rest of the module.
  if (index >= p.state.orderCount) return 0xFF;
  const uint64_t at = uint64_t{headerOrderList} + index;
  if (at >= p.state.moduleImage.size()) return 0xFF;
  return p.state.moduleImage[at];
}

uint32_t patternStart(const Player& p, uint8_t pattern) {
  const std::span<const uint8_t> image = p.state.moduleImage;
  const uint64_t pointerAt =
      uint64_t{headerOrderList} + p.state.orderCount + 2u * p.state.instrumentCount + 2u * pattern;
  // A pattern whose pointer lies outside the image is empty: its rows are
  // read at the image's end, where every row ends at once.
  if (pointerAt + 2 > image.size()) return static_cast<uint32_t>(image.size());
  return imageWord(image, pointerAt) * 16u + 2;
}

bool initModule(Player& p, std::span<uint8_t> image) {
  PlayerState& s = p.state;
  // Without a whole header there is nothing to play.
  if (image.size() < headerOrderList) return false;
  s.moduleImage = image;
  s.orderCount = imageWord(image, headerOrderCount);
  s.instrumentCount = imageByte(image, headerInstrumentCount);
  // Instrument tables hold 99 entries; a larger count is refused.
  if (s.instrumentCount > InstrumentSlots) return false;

  // Speed 0 would stop the row countdown, and a tempo below 3 gives no
  // ticks at all: such header values are not taken.
  if (const uint8_t speed = imageByte(image, headerSpeed); speed != 0) s.speed = speed;
  if (const uint32_t hz = imageByte(image, headerTempo) * 50u / 125u; hz != 0) s.tickHz = hz;

  uint8_t count = 0;
  for (int c = 0; c < ChannelSlots; ++c) {
    const uint8_t setting = imageByte(image, headerChannelSettings + c);
    ChannelState& ch = p.channels[c];
    ch.enabled = 0;
    if (setting == 0xFF) continue;
    ++count;
    ch.enabled = (setting & 0x80) == 0 ? 1 : 0;
    ch.rightSide = (setting & 0x7F) >= 8 ? 1 : 0;
  }
  s.channelCount = count;

  for (uint8_t i = 0; i < s.instrumentCount; ++i) {
    const InstrumentHeader h = readInstrument(p, i);
    if (!h.present) continue;
    p.instrumentC2spd[i] = static_cast<uint16_t>(h.c2spd);
    // A loop end of 0 is how the outputs know a sample plays once.
    if ((h.flags & 1) == 0) {
      for (uint32_t k = 0; k < 8; ++k) image[h.headerOffset + instrumentLoopStart + k] = 0;
    }
  }

  return seekOrder(p, 0);
}

}  // namespace player
