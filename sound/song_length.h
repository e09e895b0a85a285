#pragma once
// Where a song ends on a card: its ticks walked without mixing, at the
// moments the card's own timing gives them.

#include <cstdint>
#include <span>

#include "player/state.h"
#include "sound/module_playback.h"

namespace sound {

// A player loaded with the prepared image as LoadModule leaves it on the
// Sound Blaster path with the card's mix rate; false when it cannot play.
bool loadPlayer(std::span<uint8_t> image, Card card, player::Player& p);

// The moments of the player's ticks on a card. On a Sound Blaster a tick
// falls every samplesPerTick mixed frames; on the Gravis Ultrasound timer 1
// interrupts every (256 - count) x 80 us, the count taking effect from the
// interrupt after the one that changed it, and every second interrupt is a
// tick.
class TickClock {
 public:
  // After StartPlayback's first row and timing, at machine time 0.
  TickClock(Card card, const player::Player& p);
  // A card already playing. Sound Blaster: the mixed frame at which the
  // next tick falls. Gravis Ultrasound: the next timer interrupt, whether
  // the last one ran a tick, and the timer's count.
  static TickClock soundBlasterAt(Card card, int64_t nextTickFrame);
  static TickClock gusAt(int64_t nextInterruptNs, bool lastRanTick, uint8_t count);
  // Takes the next tick's moment.
  int64_t nextTickNs();
  // After that tick has run.
  void afterTick(const player::Player& p);

 private:
  explicit TickClock(Card card) : card_(card) {}
  Card card_;
  int64_t framePeriodNs_ = 0;
  int64_t nextFrame_ = 0;  // Sound Blaster: the mixed frame of the next tick
  int64_t nextInterruptNs_ = 0;
  uint8_t count_ = 0;
  bool half_ = false;
};

// Where a song ends on a card: the tick that would read the first row of
// its `passes`-th repeat, and that tick's moment after StartPlayback.
struct SongEnd {
  bool found = false;  // false: it did not end within the limit
  uint64_t ticks = 0;
  int64_t ns = 0;
};
// Plays a copy of the loaded player from StartPlayback on, without mixing,
// for at most limitNs of song.
SongEnd findSongEnd(const player::Player& loaded, Card card, uint32_t passes, int64_t limitNs);
// The same for a player already playing, from its next tick on: the order
// entry it plays (or goes to after a jump) counts as the first one played.
SongEnd findSongEndFrom(const player::Player& playing, TickClock clock, uint32_t passes,
                        int64_t limitNs);

}  // namespace sound
