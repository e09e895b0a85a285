#include <algorithm>

#include "player/effects.h"
#include "player/sequencer.h"

namespace player {

void rowNothing(Player&, uint8_t, uint8_t) {}

void setSpeed(Player& p, uint8_t channel, uint8_t param) {
  p.channels[channel].effect = 0;
  // A speed of 0 would stop the row countdown for good, so A00 is ignored.
  if (param == 0) return;
  p.state.speed = param;
  setTickTiming(p);
}

void orderJump(Player& p, uint8_t channel, uint8_t param) {
  p.state.nextOrder = param;
  p.state.playerFlags |= breakPending;
  p.channels[channel].effect = 0;
}

void patternBreak(Player& p, uint8_t channel, uint8_t) {
  // The row to start at is not used: the next pattern starts at row 0.
  p.state.playerFlags |= breakPending;
  p.channels[channel].effect = 0;
}

void volumeSlideSetup(Player& p, uint8_t channel, uint8_t param) {
  ChannelState& ch = p.channels[channel];
  if (param != 0) ch.volSlideParam = param;
  if (ch.effect == effectK) ch.vibratoFlags |= vibratoThisRow;
  // D0F drops at once as well as on each later tick.
  if (ch.volSlideParam == 0x0F) ch.volume = static_cast<uint8_t>(std::max(ch.volume - 15, 0));
}

void tonePortaSetup(Player& p, uint8_t channel, uint8_t param) {
  if (param != 0) p.channels[channel].portaSpeed = param;
}

void vibratoSetup(Player& p, uint8_t channel, uint8_t param) {
  ChannelState& ch = p.channels[channel];
  ch.vibratoFlags |= vibratoThisRow;
  // Each nibble is remembered on its own: a zero nibble keeps the old one.
  if (param & 0xF0) ch.vibratoParam = (ch.vibratoParam & 0x0F) | (param & 0xF0);
  if (param & 0x0F) ch.vibratoParam = (ch.vibratoParam & 0xF0) | (param & 0x0F);
}

void sampleOffset(Player& p, uint8_t channel, uint8_t param) {
  // Not compared with the sample length; readers bound it by sampleAvailable.
  p.channels[channel].samplePos = param * 256u;
}

void retrigSetup(Player& p, uint8_t channel, uint8_t) {
  ChannelState& ch = p.channels[channel];
  ch.sounding = 1;
  ch.samplePos = 0;
  ch.sampleFrac = 0;
  // The interval comes from the shared memory, so Q00 repeats the last one.
  ch.retrigCount = ch.effectParam & 0x0F;
}

void patternLoopSetup(Player& p, uint8_t, uint8_t y) {
  PlayerState& s = p.state;
  if (y == 0) {
    s.loopRowPos = s.patternPos;
    s.loopRow = s.row;
    s.loopFlags |= loopStartSet;
  } else if ((s.loopFlags & loopStartSet) == loopStartSet) {
    s.loopFlags |= loopJumpRequested;
    if (!(s.loopFlags & loopCountRunning)) {
      s.loopCount = y + 1;
      s.loopFlags |= loopCountRunning;
    }
  }
}

void noteDelaySetup(Player& p, uint8_t channel, uint8_t) {
  // Neither output starts the note on this row.
  ChannelState& ch = p.channels[channel];
  ch.sounding = 0;
  ch.voiceUpdate &= ~(updateStart | updateVolume | updateStop);
}

const std::array<SpecialRowHandler, 16> SpecialRowTable = {
    nullptr,           // S0
    nullptr,           // S1
    nullptr,           // S2
    nullptr,           // S3
    nullptr,           // S4
    nullptr,           // S5
    nullptr,           // S6
    nullptr,           // S7
    nullptr,           // S8
    nullptr,           // S9
    nullptr,           // SA
    patternLoopSetup,  // SB
    nullptr,           // SC: ticks only
    noteDelaySetup,    // SD
    nullptr,           // SE: ticks only
    nullptr,           // SF
};

void specialSetup(Player& p, uint8_t channel, uint8_t param) {
  if (const SpecialRowHandler handler = SpecialRowTable[param >> 4]) {
    handler(p, channel, param & 0x0F);
  }
}

void setTempo(Player& p, uint8_t, uint8_t param) {
  if (param <= 0x20) return;
  p.state.tickHz = param * 50u / 125u;
  setTickTiming(p);
  if (onGus(p)) p.output->gusSetTickRate(p.state.tickHz);
}

const std::array<RowHandler, 21> RowEffectTable = {
    rowNothing,        // none
    setSpeed,          // A
    orderJump,         // B
    patternBreak,      // C
    volumeSlideSetup,  // D
    rowNothing,        // E: ticks only
    rowNothing,        // F: ticks only
    tonePortaSetup,    // G
    vibratoSetup,      // H
    rowNothing,        // I
    rowNothing,        // J: ticks only
    volumeSlideSetup,  // K
    volumeSlideSetup,  // L
    rowNothing,        // M
    rowNothing,        // N
    sampleOffset,      // O
    rowNothing,        // P
    retrigSetup,       // Q
    rowNothing,        // R
    specialSetup,      // S
    setTempo,          // T
};

}  // namespace player
