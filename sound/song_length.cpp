/*
 * Works out where a song ends on a card by playing a copy of the player's ticks without mixing and
 * timing each tick as the card's own clock would. TickClock gives the tick moments: on a Sound
 * Blaster the next tick's mixed frame times the frame period, on the Gravis Ultrasound every
 * second timer 1 interrupt. walkTicks calls nextTickNs, then playerTick, then afterTick, so the
 * count or tick length a tick sets only reaches later ticks. A LoopWatch reports a coming repeat
 * on a row's first tick, and the song ends on the next first tick after the passes-th repeat.
 */
#include "sound/song_length.h"

#include <algorithm>

#include "player/loop_watch.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "sound/gus_output.h"

namespace sound {

bool loadPlayer(std::span<uint8_t> image, Card card, player::Player& p) {
  // The player is reset first so nothing from an earlier module survives; initModule's answer is
  // the result.
  p = player::Player{};
  p.state.mixRate = sbMixRate(card);
  return player::initModule(p, image);
}

TickClock::TickClock(Card card, const player::Player& p) : card_(card) {
  if (card == Card::Gus) {
    count_ = gusTimer1Count(p.state.tickHz);
    // The first interrupt comes one full period after time 0, e.g. count 206 gives 50 timer units.
    nextInterruptNs_ = (256 - count_) * GusTimerUnitNs;
  } else {
    framePeriodNs_ = sbFramePeriodNs(card);
    nextFrame_ = p.state.samplesToTick;
  }
}

TickClock TickClock::soundBlasterAt(Card card, int64_t nextTickFrame) {
  TickClock clock(card);
  clock.framePeriodNs_ = sbFramePeriodNs(card);
  clock.nextFrame_ = nextTickFrame;
  return clock;
}

TickClock TickClock::gusAt(int64_t nextInterruptNs, bool lastRanTick, uint8_t count) {
  TickClock clock(Card::Gus);
  clock.nextInterruptNs_ = nextInterruptNs;
  clock.half_ = lastRanTick;
  clock.count_ = count;
  return clock;
}

int64_t TickClock::nextTickNs() {
  if (card_ != Card::Gus) return nextFrame_ * framePeriodNs_;
  // Each pass takes one interrupt and flips half_, returning only when half_ turns true: from
  // false the 1st, 3rd, 5th interrupts are ticks, and gusAt with lastRanTick true skips the next
  // one.
  for (;;) {
    const int64_t t = nextInterruptNs_;
    // The overflow reloads the count in force before its interrupt runs.
    nextInterruptNs_ += (256 - count_) * GusTimerUnitNs;
    half_ = !half_;
    if (half_) return t;
  }
}

void TickClock::afterTick(const player::Player& p) {
  if (card_ == Card::Gus) {
    // The interval after this tick's interrupt was already added with the old count, so the new
    // count times only the interval after the following interrupt.
    count_ = gusTimer1Count(p.state.tickHz);
  } else {
    // A tick length of 0 lasts one frame in the mixer.
    nextFrame_ += std::max<uint32_t>(p.state.samplesToTick, 1);
  }
}

namespace {

// Ticks from the clock's next one until the song ends: the row read on the
// tick after a repeat was seen coming.
SongEnd walkTicks(player::Player& p, TickClock& clock, player::LoopWatch& watch, bool endComes,
                  uint32_t repeats, uint32_t passes, int64_t limitNs) {
  // Ticks count from 1; past the limit, found is false, ticks holds those run and ns is limitNs.
  for (uint64_t tick = 1;; ++tick) {
    const int64_t t = clock.nextTickNs();
    if (t > limitNs) return {false, tick - 1, limitNs};
    const uint32_t before = p.state.nextOrder;
    player::playerTick(p);
    if (p.state.playerFlags & player::firstTick) {
      // The end is this first tick after the repeat was seen coming, the tick that reads the
      // repeated row.
      if (endComes) return {true, tick, t};
      endComes = watch.repeatComes(p, before) && ++repeats == passes;
    }
    clock.afterTick(p);
  }
}

}  // namespace

SongEnd findSongEnd(const player::Player& loaded, Card card, uint32_t passes, int64_t limitNs) {
  // A copy, so the caller's player keeps its place.
  player::Player p = loaded;
  p.output = nullptr;  // the order of rows and ticks is the same on every output
  p.state.mixRate = sbMixRate(card);
  player::LoopWatch watch;
  watch.start(p);
  const uint32_t before = p.state.nextOrder;
  player::startSong(p);
  uint32_t repeats = 0;
  // startSong's first row can already be a repeat, so it is checked with the order before it.
  const bool endComes = watch.repeatComes(p, before) && ++repeats == passes;
  TickClock clock(card, p);
  return walkTicks(p, clock, watch, endComes, repeats, passes, limitNs);
}

SongEnd findSongEndFrom(const player::Player& playing, TickClock clock, uint32_t passes,
                        int64_t limitNs) {
  player::Player p = playing;
  p.output = nullptr;
  player::LoopWatch watch;
  watch.start(p);
  // The walk starts with no repeat counted and none coming.
  return walkTicks(p, clock, watch, false, 0, passes, limitNs);
}

}  // namespace sound
