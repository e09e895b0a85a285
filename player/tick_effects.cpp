#include <algorithm>

#include "player/effects.h"
#include "player/pitch.h"
#include "player/sequencer.h"
#include "player/tables.h"

namespace player {

namespace {

// What a retrigger does to the volume, by the high nibble of its parameter:
// volume * multiply / divide + add, then limited to 0..64.
struct RetrigVolumeChange {
  int add;
  int multiply;
  int divide;
};

constexpr std::array<RetrigVolumeChange, 16> RetrigVolumeTable = {{
    {0, 1, 1},    // 0: unchanged
    {-1, 1, 1},   // 1
    {-2, 1, 1},   // 2
    {-4, 1, 1},   // 3
    {-8, 1, 1},   // 4
    {-16, 1, 1},  // 5
    {0, 2, 3},    // 6: two thirds
    {0, 1, 2},    // 7: half
    {0, 1, 1},    // 8: unchanged
    {1, 1, 1},    // 9
    {2, 1, 1},    // A
    {4, 1, 1},    // B
    {8, 1, 1},    // C
    {16, 1, 1},   // D
    {0, 3, 2},    // E: one and a half
    {0, 2, 1},    // F: double
}};

uint8_t limitVolume(int volume) {
  return static_cast<uint8_t>(std::clamp(volume, 0, 64));
}

// A portamento that would leave the period's range stops the note instead.
void stopNote(Player& p, uint8_t channel) {
  p.channels[channel].sounding = 0;
  if (onGus(p)) p.output->gusSetVolume(channel, GusSilentLevel);
}

// Start the channel's instrument again on the GUS at the channel's volume.
void restartVoice(Player& p, uint8_t channel) {
  const ChannelState& ch = p.channels[channel];
  p.output->gusStartVoice(channel, ch.instrument, ch.samplePos);
  p.output->gusSetVolume(channel, GusVolumeTable[effectiveVolume(p, channel)]);
}

// Amount of an E or F slide; the fine forms act once.
uint32_t portaAmount(ChannelState& ch) {
  const uint8_t param = ch.effectParam;
  if (param < 0xE0) return 4u * param;
  ch.effect = 0;
  if (param < 0xF0) return param & 0x0F;
  return 4u * (param & 0x0F);
}

}  // namespace

void volumeSlide(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  const uint8_t a = ch.volSlideParam;
  const int x = a >> 4;
  const int y = a & 0x0F;
  int volume = ch.volume;
  if (a >= 0xF1) {
    volume -= y;  // fine down
    ch.effect = 0;
  } else if (y == 0) {
    volume += x;
  } else if (a <= 0x0F) {
    volume -= y;
  } else {
    volume += x;  // fine up; the low nibble is not used
    ch.effect = 0;
  }
  ch.volume = limitVolume(volume);
  applyVolume(p, channel);
  // A fine slide cleared the effect, so K and L go no further.
  if (ch.effect == effectK) vibrato(p, channel);
  if (ch.effect == effectL) tonePorta(p, channel);
}

void portaDown(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  const uint64_t sum = uint64_t{ch.period} + portaAmount(ch);
  if (sum > UINT32_MAX) {
    stopNote(p, channel);
    return;
  }
  ch.period = static_cast<uint32_t>(sum);
  applyPitch(p, channel, ch.period);
}

void portaUp(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  const uint32_t amount = portaAmount(ch);
  if (amount >= ch.period) {
    stopNote(p, channel);
    return;
  }
  ch.period -= amount;
  applyPitch(p, channel, ch.period);
}

void tonePorta(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  if (ch.period == ch.targetPeriod) return;
  const uint32_t step = 4u * ch.portaSpeed;
  if (ch.period < ch.targetPeriod) {
    ch.period = ch.targetPeriod - ch.period <= step ? ch.targetPeriod : ch.period + step;
  } else {
    ch.period = ch.period - ch.targetPeriod <= step ? ch.targetPeriod : ch.period - step;
  }
  applyPitch(p, channel, ch.period);
}

void vibrato(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  ch.vibratoFlags |= vibratoApplied;
  ch.vibratoPos = (ch.vibratoPos + (ch.vibratoParam >> 4)) & 63;
  const int depth = ch.vibratoParam & 0x0F;
  const int delta = (depth * VibratoSineTable[ch.vibratoPos]) >> 4;  // floors: -120..119
  applyPitch(p, channel, ch.period + static_cast<uint32_t>(delta));
}

void arpeggio(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  ch.arpeggioStep = static_cast<uint8_t>((ch.arpeggioStep + 1) % 3);
  if (ch.arpeggioStep == 0) {
    applyPitch(p, channel, ch.period);
    return;
  }
  const uint8_t semitones = ch.arpeggioStep == 1 ? ch.effectParam >> 4 : ch.effectParam & 0x0F;
  const uint32_t product = ch.period * uint32_t{SemitoneRatioTable[semitones]};  // low 32 bits
  applyPitch(p, channel, product >> 16);
}

void retrigger(Player& p, uint8_t channel) {
  ChannelState& ch = p.channels[channel];
  ch.retrigCount -= 1;
  if (ch.retrigCount != 0) return;
  ch.retrigCount = ch.effectParam & 0x0F;
  ch.samplePos = 0;
  ch.sampleFrac = 0;
  ch.sounding = 1;
  const RetrigVolumeChange& change = RetrigVolumeTable[ch.effectParam >> 4];
  ch.volume = limitVolume(ch.volume * change.multiply / change.divide + change.add);
  if (onGus(p)) {
    p.output->gusStopVoice(channel);
    restartVoice(p, channel);
  }
}

void noteCut(Player& p, uint8_t channel, int y) {
  // On tick y.
  ChannelState& ch = p.channels[channel];
  if (y - 1 > 0) {
    ch.effectParam = static_cast<uint8_t>(0xC0 + (y - 1));
    return;
  }
  ch.effect = 0;
  ch.sounding = 0;
  if (onGus(p)) p.output->gusSetVolume(channel, GusCutLevel);
}

void noteDelay(Player& p, uint8_t channel, int y) {
  // The held-back note starts on tick y.
  ChannelState& ch = p.channels[channel];
  if (y - 1 > 0) {
    ch.effectParam = static_cast<uint8_t>(0xD0 + (y - 1));
    return;
  }
  ch.effect = 0;
  ch.sounding = 1;
  if (onGus(p)) {
    p.output->gusStopVoice(channel);
    p.output->gusSetPeriod(channel, ch.period);
    restartVoice(p, channel);
  }
}

void patternDelay(Player& p, uint8_t channel, int y) {
  // tickCountdown is still speed on the first tick.
  p.state.tickCountdown *= y + 1u;
  p.channels[channel].effect = 0;
}

const std::array<SpecialTickAction, 16> SpecialTickTable = {
    nullptr,       // S0
    nullptr,       // S1
    nullptr,       // S2
    nullptr,       // S3
    nullptr,       // S4
    nullptr,       // S5
    nullptr,       // S6
    nullptr,       // S7
    nullptr,       // S8
    nullptr,       // S9
    nullptr,       // SA
    nullptr,       // SB: the row only
    noteCut,       // SC
    noteDelay,     // SD
    patternDelay,  // SE
    nullptr,       // SF
};

void specialTick(Player& p, uint8_t channel) {
  const uint8_t param = p.channels[channel].effectParam;
  if (const SpecialTickAction action = SpecialTickTable[param >> 4]) {
    action(p, channel, param & 0x0F);
  }
}

bool actsOnEffect(uint8_t effect) {
  const bool onRow = effect < RowEffectTable.size() && RowEffectTable[effect] != rowNothing;
  const bool onTicks = effect < TickEffectTable.size() && TickEffectTable[effect].run != nullptr;
  return effect != 0 && (onRow || onTicks);
}

bool actsOnSpecial(uint8_t x) {
  return x < 16 && (SpecialRowTable[x] != nullptr || SpecialTickTable[x] != nullptr);
}

const std::array<TickAction, 26> TickEffectTable = {{
    {nullptr, false},      // none
    {nullptr, false},      // A
    {nullptr, false},      // B
    {nullptr, false},      // C
    {volumeSlide, true},   // D
    {portaDown, true},     // E
    {portaUp, true},       // F
    {tonePorta, false},    // G
    {vibrato, true},       // H
    {nullptr, false},      // I
    {arpeggio, false},     // J
    {volumeSlide, true},   // K: then vibrato
    {volumeSlide, true},   // L: then tone portamento
    {nullptr, false},      // M
    {nullptr, false},      // N
    {nullptr, false},      // O
    {nullptr, false},      // P
    {retrigger, false},    // Q
    {nullptr, false},      // R
    {specialTick, false},  // S
    {nullptr, false},      // T
    {nullptr, false},      // U
    {nullptr, false},      // V
    {nullptr, false},      // W
    {nullptr, false},      // X
    {nullptr, false},      // Y
}};

void runTickEffects(Player& p) {
  const bool first = (p.state.playerFlags & firstTick) != 0;
  const uint8_t n = activeChannels(p);
  for (uint8_t c = 0; c < n; ++c) {
    const ChannelState& ch = p.channels[c];
    if (!ch.enabled || ch.effect == 0 || ch.effect >= TickEffectTable.size()) continue;
    const TickAction& action = TickEffectTable[ch.effect];
    if (action.run == nullptr || (action.fromSecondTick && first)) continue;
    action.run(p, c);
  }
}

void endVibratos(Player& p) {
  for (uint8_t c = 0; c < ChannelSlots; ++c) {
    ChannelState& ch = p.channels[c];
    if ((ch.vibratoFlags & vibratoThisRow) || !(ch.vibratoFlags & vibratoApplied)) continue;
    ch.vibratoFlags &= ~vibratoApplied;
    ch.vibratoPos = 0;
    applyPitch(p, c, ch.period);
  }
}

}  // namespace player
