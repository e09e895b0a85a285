#include "show/tick_timer.h"

#include <cstddef>

#include "effects/noise.h"
#include "platform/extender.h"
#include "show/cue_handlers.h"
#include "sound/commands.h"

namespace show {

namespace {

constexpr std::array<CueHandler, data::TimelineEntries> layTimeline() {
  std::array<CueHandler, data::TimelineEntries> timeline{};
  for (const data::CueRun& run : data::CueRuns) {
    for (uint32_t tick = run.firstTick; tick <= run.lastTick; ++tick) {
      timeline[tick] = CueHandlers[static_cast<size_t>(run.cue)];
    }
  }
  return timeline;
}

constexpr uint16_t PitCommand = 0x43;
constexpr uint16_t PitChannel0 = 0x40;
constexpr uint8_t PitChannel0Square = 0x36;  // channel 0, low then high byte, mode 3, binary
constexpr uint16_t MasterPicCommand = 0x20;
constexpr uint8_t EndOfInterrupt = 0x20;
constexpr uint32_t Irq0StubOffset = 0;  // inside the program's area below 1 MB

void programPit(uint16_t divisor) {
  platform::outb(PitCommand, PitChannel0Square);
  platform::outb(PitChannel0, static_cast<uint8_t>(divisor));
  platform::outb(PitChannel0, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

TickTimerState tickTimerState;
const std::array<CueHandler, data::TimelineEntries> CueTimeline = layTimeline();

void startTimer() {
  platform::disableInterrupts();
  tickTimerState.savedIrq0Handler = platform::getIrqVector(0);
  platform::setIrqVector(0, tickInterrupt);
  // A tick that arrives while real-mode code runs reaches the handler too.
  tickTimerState.savedRealModeIrq0Vector = platform::installRealModeIrqStub(
      0, tickInterrupt, platform::programLowArea() + Irq0StubOffset);
  programPit(tickDivisor);
  platform::enableInterrupts();
  tickTimerState.tickCounter = 0;
}

void stopTimer() {
  platform::disableInterrupts();
  platform::restoreRealModeIrqVector(0, tickTimerState.savedRealModeIrq0Vector);
  platform::setIrqVector(0, tickTimerState.savedIrq0Handler);
  programPit(0);  // 65536: the DOS rate of 18.2 Hz
  platform::enableInterrupts();
}

void tickInterrupt() {
  // Interrupts on and the end of interrupt out first, so the sound card's
  // interrupt can cut into the cue work.
  platform::enableInterrupts();
  platform::outb(MasterPicCommand, EndOfInterrupt);
  const uint32_t tick = ++tickTimerState.tickCounter;
  if (tick <= data::LastCueTick) CueTimeline[tick]();
  // The Sound Blaster mixer catches up with the DMA position on every tick,
  // well within the ring's 4096 bytes.
  sound::PlayerCommand(sound::Command::PollOutput);
  // One store: the frame routines never see an offset past the window's end.
  const uint32_t next = effects::noiseState.noiseOffset + effects::NoiseOffsetStep;
  effects::noiseState.noiseOffset = next >= effects::NoiseOffsetLimit ? 0 : next;
}

}  // namespace show
