#pragma once
// A song playing as its status line shows it: where the player reads, the
// time heard against the song's length, and a volume meter of its channels.
// The song's length is a fact of the song and the card, found once from
// StartPlayback; an order seek moves the position and where playing stops,
// never the length shown.

#include <cstdint>
#include <string>

#include "host/s3m/card_session.h"
#include "player/state.h"
#include "sound/module_playback.h"
#include "sound/song_length.h"

namespace host::s3m {

// How long a song may play before it counts as one that never ends.
inline constexpr int64_t SongLimitNs = 3600'000'000'000;

// m:ss.mmm
std::string formatDuration(int64_t ns);

struct SongTimes {
  // How many times the song plays; 0 = for ever.
  uint32_t loops = 1;
  // The song's length on the card, played `loops` times (once for ever),
  // from StartPlayback.
  sound::SongEnd length;
  // The machine time at which playing stops: the length's end, which order
  // seeks move; INT64_MAX for ever.
  int64_t stopNs = INT64_MAX;
};

// The times of a song from the player as LoadModule leaves it.
SongTimes songTimes(const player::Player& loaded, sound::Card card, uint32_t loops);

// Goes forward or back by one order entry from the one playing (back from
// the first stays there); the player goes there when the current row has
// run out. Playing then stops where the song comes back to what it played
// since the seek (never, for ever); the length stays. False when there is
// no playable entry to go to.
bool seekOrder(CardSession& session, SongTimes& times, bool forward);
// The same to order entry `order` (from 0), or the first playable one after
// it.
bool seekToOrder(CardSession& session, SongTimes& times, uint32_t order);
// The order entry the player reads next, from 0.
uint32_t orderReadNext(const player::Player& p);

// The meter's character for a channel: its volume (0 to 64) in nine steps
// of 64/9, " .:-=+*#%@" from 0 up; a blank for a silent channel.
char volumeGlyph(const player::ChannelState& ch);

// FILE [CARD] order N/M row R pattern P speed S T Hz HEARD / LENGTH |METER|,
// with the order entry counted from 1.
std::string statusLine(const std::string& name, sound::Card card, const player::Player& p,
                       const SongTimes& times, int64_t heardNs, bool paused);

}  // namespace host::s3m
