#pragma once
// The 35 Hz tick: PIT channel 0 reprogrammed, IRQ 0 taken over for the
// length of the show, and the timeline of cues it walks.

#include <array>
#include <cstdint>

#include "data/cue_timeline.h"
#include "show/types.h"

namespace show {

inline constexpr uint16_t tickDivisor = 34091;  // 1,193,182 Hz / 34091 = 35.0 Hz
inline constexpr uint32_t ShowLengthTicks = 6100;

// Ticks since the timer started; incremented before the tick's cue runs.
extern uint32_t tickCounter;

// One handler per tick 0..6101, laid down from the timeline's runs.
extern const std::array<CueHandler, data::TimelineEntries> CueTimeline;

void startTimer();
void stopTimer();
void tickInterrupt();

void resetTickTimer();

}  // namespace show
