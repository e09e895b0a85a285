#pragma once

#include <cstdint>

#include "player/state.h"

namespace player {

// Place the position at the first playable order entry at or after index;
// past the end of the list it wraps to the start once, unless index is 0.
// Fails when the list names no pattern.
bool seekOrder(Player& p, uint32_t index);

// Read the next pattern row and apply its notes, volumes and row effects.
void processRow(Player& p);

// One music tick: the tick effects, then the next row when this one's ticks
// have run out.
void playerTick(Player& p);

// samplesPerTick and samplesToTick from mixRate and tickHz; restarts the
// row's tick count at speed.
void setTickTiming(Player& p);

// The start of a song, as StartPlayback begins it: the first row read and
// the tick timing set.
void startSong(Player& p);

// Hand the row's voice requests to the GUS output.
void gusRowUpdate(Player& p);

// Channels 0 .. channelCount - 1 are played.
inline uint8_t activeChannels(const Player& p) {
  return p.state.channelCount < ChannelSlots ? p.state.channelCount : ChannelSlots;
}

}  // namespace player
