#include "player/pitch.h"

#include <algorithm>

#include "player/tables.h"

namespace player {

namespace {

// 8363 * 16: with the octave-4 periods the product still fits in 32 bits.
constexpr uint32_t NoteScale = 133808;
constexpr uint16_t DefaultC2spd = 8363;

}  // namespace

uint32_t notePeriod(const Player& p, uint8_t note, uint8_t instrument) {
  uint32_t semitone = note & 0x0F;
  uint32_t octave = note >> 4;
  // The period table has 12 semitones; 12..15 count on into the next
  // octave instead of reading past it.
  if (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  uint32_t x = NoteScale * PeriodTable[semitone];
  if (octave > 0) {
    const uint32_t lastOut = (x >> (octave - 1)) & 1;  // an exact half rounds up
    x = (x >> octave) + lastOut;
  }
  uint16_t c2spd = instrument < InstrumentSlots ? p.instrumentC2spd[instrument] : DefaultC2spd;
  // A C2SPD of 0 would divide by zero; such an instrument plays at the
  // standard rate.
  if (c2spd == 0) c2spd = DefaultC2spd;
  return x / c2spd;
}

void computeMixStep(Player& p, uint8_t channel, uint32_t period) {
  ChannelState& ch = p.channels[channel];
  // The rate is truncated to whole hertz first, so equal rates give equal
  // steps.
  const uint32_t rate = PeriodClock / std::max<uint32_t>(period, 1);
  const uint32_t mixRate = p.state.mixRate;
  // No output rate set yet: there is nothing to step through.
  if (mixRate == 0) {
    ch.stepInt = 0;
    ch.stepFrac = 0;
    return;
  }
  ch.stepInt = rate / mixRate;
  ch.stepFrac = static_cast<uint32_t>((uint64_t{rate % mixRate} << 32) / mixRate);
}

void applyPitch(Player& p, uint8_t channel, uint32_t period) {
  if (onGus(p)) {
    p.output->gusSetPeriod(channel, period);
  } else {
    computeMixStep(p, channel, period);
  }
}

uint8_t effectiveVolume(const Player& p, uint8_t channel) {
  const uint32_t v = uint32_t{p.channels[channel].volume} * p.state.globalVolume / 64;
  // The volume tables stop at 64; a global volume above 64 cannot pass it.
  return static_cast<uint8_t>(std::min<uint32_t>(v, 64));
}

void applyVolume(Player& p, uint8_t channel) {
  // The mixer reads volume itself, so only the GUS needs to be told.
  if (onGus(p)) p.output->gusSetVolume(channel, GusVolumeTable[effectiveVolume(p, channel)]);
}

}  // namespace player
