#pragma once

#include <cstdint>

#include "player/state.h"

namespace player {

// Period of a note (octave in the high nibble, semitone in the low one) on
// an instrument, from the instrument's C2SPD.
uint32_t notePeriod(const Player& p, uint8_t note, uint8_t instrument);

// The software mixer's step for a period: sample bytes per output frame as
// stepInt plus stepFrac / 2^32.
void computeMixStep(Player& p, uint8_t channel, uint32_t period);

// Make a period the channel's sounding pitch without storing it in period.
void applyPitch(Player& p, uint8_t channel, uint32_t period);

// Pass the channel's volume on to the output that needs it.
void applyVolume(Player& p, uint8_t channel);

// volume * globalVolume / 64, within the 65 entries of the volume tables.
uint8_t effectiveVolume(const Player& p, uint8_t channel);

}  // namespace player
