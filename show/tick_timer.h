#pragma once
// The 35 Hz tick: PIT channel 0 reprogrammed, IRQ 0 taken over for the
// length of the show, and the timeline of cues it walks.

#include <array>
#include <cstdint>

#include "data/cue_timeline.h"
#include "platform/irq_handler.h"
#include "show/types.h"

namespace show {

inline constexpr uint16_t tickDivisor = 34091;  // 1,193,182 Hz / 34091 = 35.0 Hz
inline constexpr uint32_t TicksPerSecond = 35;
inline constexpr uint32_t ShowLengthTicks = 6100;

struct TickTimerState {
  // Ticks since the timer started; incremented before the tick's cue runs.
  uint32_t tickCounter = 0;
  // What IRQ 0 pointed at before the show took it over.
  platform::IrqHandler savedIrq0Handler = nullptr;
  uint32_t savedRealModeIrq0Vector = 0;
};
extern TickTimerState tickTimerState;

// One handler per tick 0..6101, laid down from the timeline's runs.
extern const std::array<CueHandler, data::TimelineEntries> CueTimeline;

void startTimer();
void stopTimer();
void tickInterrupt();

}  // namespace show
