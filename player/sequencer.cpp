#include "player/sequencer.h"

#include <algorithm>

#include "player/effects.h"
#include "player/module.h"
#include "player/pitch.h"
#include "player/tables.h"

namespace player {

namespace {

constexpr int RowsPerPattern = 64;
constexpr uint8_t noteOff = 0xFE;
constexpr uint8_t noNote = 0xFF;

constexpr uint8_t entryChannelMask = 0x1F;
constexpr uint8_t entryHasNote = 0x20;
constexpr uint8_t entryHasVolume = 0x40;
constexpr uint8_t entryHasEffect = 0x80;

constexpr uint8_t effectTonePorta = 7;

uint32_t entrySize(uint8_t b) {
  return 1 + ((b & entryHasNote) ? 2 : 0) + ((b & entryHasVolume) ? 1 : 0) +
         ((b & entryHasEffect) ? 2 : 0);
}

void loadSample(Player& p, uint8_t c) {
  ChannelState& ch = p.channels[c];
  const InstrumentHeader h = readInstrument(p, ch.instrument);
  ch.sampleData = h.sampleData;
  ch.sampleAvailable = h.sampleAvailable;
  ch.sampleLength = h.sampleLength;
  ch.loopStart = h.loopStart;
  ch.loopEnd = h.loopEnd;
  // The volume tables have 65 entries; a louder default is played at 64.
  if (p.state.playerFlags & instrumentGiven) ch.volume = std::min<uint8_t>(h.volume, 64);
}

void applyNote(Player& p, uint8_t c, uint8_t note, uint8_t instrument) {
  ChannelState& ch = p.channels[c];
  if (note == noteOff) {
    ch.sounding = 0;
    ch.voiceUpdate |= updateStop;
    return;
  }
  if (instrument != 0) {
    ch.instrument = instrument - 1;
    p.state.playerFlags |= instrumentGiven;
  }
  ch.sounding = 1;
  const bool portaTarget = (p.state.playerFlags & portaNote) != 0;
  if (!portaTarget && note != noNote) {
    ch.voiceUpdate |= updateStart;
    ch.samplePos = 0;
    ch.sampleFrac = 0;
  }
  ch.voiceUpdate |= updateVolume;
  if (note != noNote) {
    const uint32_t period = notePeriod(p, note, ch.instrument);
    ch.targetPeriod = period;
    if (!portaTarget) {
      ch.period = period;
      computeMixStep(p, c, period);
    }
  }
  loadSample(p, c);
}

// Apply one packed entry whose bytes all lie inside the image.
void parseEntry(Player& p, uint32_t pos) {
  const std::span<const uint8_t> image = p.state.moduleImage;
  const uint8_t b = image[pos++];
  const uint8_t c = b & entryChannelMask;
  ChannelState& ch = p.channels[c];
  p.state.playerFlags &= ~(portaNote | instrumentGiven);

  if (b & entryHasNote) {
    if (b & entryHasEffect) {
      const uint32_t effectAt = pos + 2 + ((b & entryHasVolume) ? 1 : 0);
      if (image[effectAt] == effectTonePorta) p.state.playerFlags |= portaNote;
    }
    applyNote(p, c, image[pos], image[pos + 1]);
    pos += 2;
  }
  if (b & entryHasVolume) {
    // Volumes above 64 have no entry in the volume tables; they play at 64.
    ch.volume = std::min<uint8_t>(image[pos++], 64);
    ch.voiceUpdate |= updateVolume;
  }
  if (b & entryHasEffect) {
    const uint8_t effect = image[pos];
    const uint8_t param = image[pos + 1];
    ch.effect = effect;
    if (param != 0) ch.effectParam = param;
    if (effect < RowEffectTable.size()) RowEffectTable[effect](p, c, param);
  } else {
    ch.effect = 0;
  }
}

// Apply the entries of the row at pos; returns the offset after its 0 byte.
uint32_t parseRow(Player& p, uint32_t pos) {
  const auto size = static_cast<uint32_t>(p.state.moduleImage.size());
  while (pos < size) {
    const uint8_t b = p.state.moduleImage[pos];
    if (b == 0) return pos + 1;
    // An entry cut off by the end of the image ends the row there, and
    // every row after it is empty.
    if (uint64_t{pos} + entrySize(b) > size) return size;
    parseEntry(p, pos);
    pos += entrySize(b);
  }
  // Rows that start at or past the end of the image are empty.
  return size;
}

void patternLoopStep(PlayerState& s, uint32_t& nextPos) {
  if ((s.loopFlags & loopStartSet) != loopStartSet || (s.loopFlags & loopJumpRequested) == 0)
    return;
  s.loopCount -= 1;
  if (s.loopCount == 0) {
    s.loopFlags = 0;
    return;
  }
  s.loopFlags &= ~loopJumpRequested;
  s.row = s.loopRow - 1;
  nextPos = s.loopRowPos;
}

}  // namespace

bool seekOrder(Player& p, uint32_t index) {
  PlayerState& s = p.state;
  uint32_t i = index;
  bool wrap = index != 0;
  // Each pass ends at orderCount, so at most two passes are made.
  for (;;) {
    const uint8_t e = orderEntry(p, i);
    ++i;
    if (e == 0xFF) {
      if (!wrap) return false;
      i = 0;
      wrap = false;
      continue;
    }
    if (e == 0xFE) continue;
    s.patternPos = patternStart(p, e);
    s.nextOrder = i;
    s.row = 0;
    return true;
  }
}

void processRow(Player& p) {
  PlayerState& s = p.state;
  s.playerFlags |= firstTick;
  for (ChannelState& ch : p.channels) {
    ch.effect = 0;
    ch.arpeggioStep = 0;
  }
  s.tickCountdown = s.speed;
  s.playerFlags &= ~breakPending;
  for (ChannelState& ch : p.channels) ch.vibratoFlags &= ~vibratoThisRow;

  // patternPos stays at the row's start while it is read: SB0 records it.
  uint32_t nextPos = parseRow(p, s.patternPos);
  endVibratos(p);
  if (onGus(p)) gusRowUpdate(p);
  patternLoopStep(s, nextPos);
  s.patternPos = nextPos;

  s.row += 1;
  if (s.row >= RowsPerPattern || (s.playerFlags & breakPending)) seekOrder(p, s.nextOrder);
}

void playerTick(Player& p) {
  PlayerState& s = p.state;
  s.samplesToTick = s.samplesPerTick;
  runTickEffects(p);
  s.playerFlags &= ~firstTick;
  s.tickCountdown -= 1;
  if (s.tickCountdown == 0) processRow(p);
}

void setTickTiming(Player& p) {
  PlayerState& s = p.state;
  // tickHz is never 0 from a module (such tempos are not taken); a rate of
  // 0 written from outside counts as 1 rather than dividing by zero.
  s.samplesPerTick = s.mixRate / std::max<uint32_t>(s.tickHz, 1);
  s.samplesToTick = s.samplesPerTick;
  s.tickCountdown = s.speed;
}

void startSong(Player& p) {
  processRow(p);
  setTickTiming(p);
}

void gusRowUpdate(Player& p) {
  if (!onGus(p)) return;
  VoiceOutput& out = *p.output;
  const uint8_t n = activeChannels(p);
  // Each pass covers all channels before the next starts.
  for (uint8_t c = 0; c < n; ++c) {
    const ChannelState& ch = p.channels[c];
    if (!ch.enabled || (ch.voiceUpdate & (updateStart | updateStop)))
      out.gusSetVolume(c, GusSilentLevel);
  }
  for (uint8_t c = 0; c < n; ++c) {
    ChannelState& ch = p.channels[c];
    if (!ch.enabled || !(ch.voiceUpdate & (updateStart | updateStop))) continue;
    ch.voiceUpdate &= ~updateStop;
    out.gusStopRamp(c);
    out.gusStopVoice(c);
  }
  for (uint8_t c = 0; c < n; ++c) {
    ChannelState& ch = p.channels[c];
    if (!ch.enabled || !(ch.voiceUpdate & updateStart)) continue;
    ch.voiceUpdate &= ~updateStart;
    out.gusSetPeriod(c, ch.period);
    out.gusStartVoice(c, ch.instrument, ch.samplePos);
  }
  for (uint8_t c = 0; c < n; ++c) {
    ChannelState& ch = p.channels[c];
    if (!ch.enabled || !(ch.voiceUpdate & updateVolume)) continue;
    ch.voiceUpdate &= ~updateVolume;
    out.gusSetVolume(c, GusVolumeTable[effectiveVolume(p, c)]);
  }
}

}  // namespace player
