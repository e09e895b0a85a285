#include "sound/gus_output.h"

#include <algorithm>

#include "platform/extender.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "player/tables.h"
#include "sound/commands.h"

namespace sound {

GusState gusState;
GusOutput gusOutput;

namespace {

constexpr uint8_t RampStopped = 3;
constexpr uint8_t RampUp = 0x00;
constexpr uint8_t RampDown = 0x40;
constexpr uint8_t FastestRamp = 0x3F;
constexpr uint16_t ResetVolume = 0x1770;
constexpr uint8_t ActiveVoices16 = 0xCF;
constexpr uint8_t ResetHold = 0;
constexpr uint8_t ResetRun = 1;
constexpr uint8_t ResetRunAll = 7;   // run, output and interrupts enabled
constexpr uint8_t MixOutputOn = 1;   // line input off, output on
constexpr uint8_t MixLatchesOn = 9;  // the same, with the IRQ and DMA latches
constexpr uint8_t TimerControlTimer1 = 4;
constexpr uint8_t IrqStatusTimer1 = 0x04;
constexpr uint8_t AdlibTimerSelect = 4;
constexpr uint8_t AdlibStartTimer1 = 1;
// A ramp still running gets this many reads of Volume Control to end on its
// own before the voice is stopped over it; the reads take microseconds, far
// less than a ramp at the fastest rate needs to reach its end.
constexpr int StopRampPolls = 20;
// The GF1 needs a few microseconds between register writes; an ISA port read
// takes about one, so nine reads of the DRAM data port give it that time.
constexpr int DelayReads = 9;

uint16_t port(uint16_t offset) {
  return static_cast<uint16_t>(commandState.soundPort + offset);
}

// The raw register accesses, for callers that hold interrupts off already.
void select(uint8_t reg) {
  platform::outb(port(GusRegisterSelect), reg);
}
void put8(uint8_t reg, uint8_t value) {
  select(reg);
  platform::outb(port(GusDataHigh), value);
}
void put16(uint8_t reg, uint16_t value) {
  select(reg);
  platform::outw(port(GusDataLow), value);
}

// A location register pair holds a byte address with a zero fraction.
void writeLocation(uint8_t highReg, uint32_t address) {
  gusWrite16(highReg, static_cast<uint16_t>(address >> 7));
  gusWrite16(static_cast<uint8_t>(highReg + 1), static_cast<uint16_t>(address << 9));
}

}  // namespace

void gusWrite8(uint8_t reg, uint8_t value) {
  platform::disableInterrupts();
  put8(reg, value);
  platform::enableInterrupts();
}

void gusWrite16(uint8_t reg, uint16_t value) {
  platform::disableInterrupts();
  put16(reg, value);
  platform::enableInterrupts();
}

void gusDoubleWrite(uint8_t reg, uint8_t value) {
  // The GF1 updates these registers itself; the second write makes sure the
  // value holds.
  gusWrite8(reg, value);
  gusDelay();
  gusWrite8(reg, value);
}

uint8_t gusRead8(uint8_t reg) {
  platform::disableInterrupts();
  select(reg);
  const uint8_t value = platform::inb(port(GusDataHigh));
  platform::enableInterrupts();
  return value;
}

uint16_t gusRead16(uint8_t reg) {
  platform::disableInterrupts();
  select(reg);
  const uint16_t value = platform::inw(port(GusDataLow));
  platform::enableInterrupts();
  return value;
}

void gusSelectVoice(uint8_t voice) {
  platform::disableInterrupts();
  platform::outb(port(GusVoiceSelect), voice);
  platform::enableInterrupts();
}

void gusDelay() {
  for (int i = 0; i < DelayReads; ++i) platform::inb(port(GusDramData));
}

namespace {

void selectDramAddress(uint32_t address) {
  gusWrite16(GusDramAddressLow, static_cast<uint16_t>(address));
  gusWrite8(GusDramAddressHigh, static_cast<uint8_t>(address >> 16));
}

uint8_t peekDram(uint32_t address) {
  selectDramAddress(address);
  return platform::inb(port(GusDramData));
}

void pokeDram(uint32_t address, uint8_t value) {
  selectDramAddress(address);
  platform::outb(port(GusDramData), value);
}

}  // namespace

bool gusAnswers() {
  constexpr uint32_t ProbeAddress = 0;
  const uint8_t saved = peekDram(ProbeAddress);
  bool kept = true;
  for (const uint8_t pattern : {uint8_t{0x55}, uint8_t{0xAA}}) {
    pokeDram(ProbeAddress, pattern);
    kept = kept && peekDram(ProbeAddress) == pattern;
  }
  pokeDram(ProbeAddress, saved);
  return kept;
}

void gusReset() {
  gusWrite8(GusReset, ResetHold);
  gusDelay();
  gusWrite8(GusReset, ResetRun);
  gusDelay();
  gusWrite8(GusDramDmaControl, 0);
  gusWrite8(GusTimerControlRegister, 0);
  gusWrite8(GusSamplingControl, 0);
  gusWrite8(GusActiveVoices, ActiveVoices16);
  // Clear anything pending.
  platform::inb(port(GusIrqStatus));
  gusRead8(GusDramDmaControl);
  gusRead8(GusSamplingControl);
  gusRead8(GusIrqSource);
  for (int v = 31; v >= 0; --v) {
    gusSelectVoice(static_cast<uint8_t>(v));
    gusWrite8(GusVoiceControl, GusVoiceStopped);
    gusWrite8(GusVolumeControl, RampStopped);
  }
  gusRead8(GusDramDmaControl);
  gusRead8(GusSamplingControl);
  gusRead8(GusIrqSource);
  gusWrite8(GusReset, ResetRunAll);
  for (uint8_t v = 0; v < GusVoices; ++v) {
    gusSelectVoice(v);
    gusWrite8(GusRampRate, FastestRamp);
    gusWrite16(GusCurrentVolume, ResetVolume);
  }
  platform::outb(port(GusMixControl), MixOutputOn);
}

void gusUploadSamples(const player::Player& p) {
  uint32_t a = 0;
  for (uint8_t i = 0; i < p.state.instrumentCount && i < player::InstrumentSlots; ++i) {
    const player::InstrumentHeader h = player::readInstrument(p, i);
    const uint32_t length = h.sampleLength & 0xFFFF;
    const uint32_t loopStart = h.loopStart & 0xFFFF;
    const uint32_t loopEnd = h.loopEnd & 0xFFFF;
    // Equal loop points mean no loop: samples without the loop flag had
    // both cleared when the module was taken in.
    if (loopEnd != loopStart) {
      gusState.gusInstruments.voiceMode[i] = GusModeLoop;
      gusState.gusInstruments.sampleEnd[i] = loopEnd;
    } else {
      gusState.gusInstruments.voiceMode[i] = GusModeOneShot;
      gusState.gusInstruments.sampleEnd[i] = length;
    }
    gusState.gusInstruments.loopStart[i] = loopStart;
    uint32_t copied = 0;
    if (length != 0) {
      gusState.gusInstruments.sampleStart[i] = a;
      gusState.gusInstruments.loopStart[i] += a;
      gusState.gusInstruments.sampleEnd[i] += a;
      // The sample and the continuation bytes after it; bytes beyond the
      // module's end are silence. The card's samples are signed.
      copied = length + player::ContinuationBytes;
      gusWrite8(GusDramAddressHigh, static_cast<uint8_t>(a >> 16));
      for (uint32_t k = 0; k < copied; ++k) {
        const uint32_t at = a + k;
        if (k != 0 && (at & 0xFFFF) == 0)
          gusWrite8(GusDramAddressHigh, static_cast<uint8_t>(at >> 16));
        gusWrite16(GusDramAddressLow, static_cast<uint16_t>(at));
        const uint8_t byte = k < h.sampleAvailable ? h.sampleData[k] : 0x80;
        platform::outb(port(GusDramData), static_cast<uint8_t>(byte + 0x80));
      }
    }
    // The next sample starts at the next multiple of 32 above the copy.
    a = (a + copied + 32) & ~31u;
  }
}

void gusSetPan(uint8_t voice, uint8_t pan) {
  gusSelectVoice(voice);
  gusWrite8(GusPanPosition, pan);
}

uint8_t gusTimer1Count(uint32_t tickHz) {
  // q is half a tick in 80 us units; only its low byte reaches the card.
  const auto q =
      static_cast<uint16_t>(GusTimerUnitsPerSecond / (2 * uint64_t{std::max<uint32_t>(tickHz, 1)}));
  return static_cast<uint8_t>(255 - (q & 0xFF));
}

void gusSetTickRate(uint32_t tickHz) {
  platform::disableInterrupts();
  platform::outb(port(GusMixControl), MixLatchesOn);
  // The timer counts up from its count to 256: (q + 1) units a period.
  put8(GusTimer1Count, gusTimer1Count(tickHz));
  put8(GusTimerControlRegister, TimerControlTimer1);
  platform::outb(port(GusTimerControl), AdlibTimerSelect);
  platform::outb(port(GusTimerData), AdlibStartTimer1);
  platform::setIrqMask(commandState.soundIrq, false);
  platform::enableInterrupts();
}

void gusStopTimer() {
  gusWrite8(GusTimerControlRegister, 0);
}

void gusAcknowledge() {
  if (platform::inb(port(GusIrqStatus)) & IrqStatusTimer1) {
    // Clearing the enable drops the pending interrupt; setting it again
    // keeps the timer interrupting.
    platform::disableInterrupts();
    select(GusTimerControlRegister);
    platform::outb(port(GusDataHigh), 0);
    platform::outb(port(GusDataHigh), TimerControlTimer1);
    platform::enableInterrupts();
  }
  gusRead8(GusIrqSource);
}

void gusInterrupt() {
  gusAcknowledge();
  platform::outb(0x20, 0x20);
  platform::outb(0xA0, 0x20);
  gusState.gusHalfTick ^= 1;
  if (gusState.gusHalfTick == 1) player::playerTick(commandState.musicPlayer);
}

void GusOutput::gusSetVolume(uint8_t voice, uint16_t level) {
  gusSelectVoice(voice);
  gusDoubleWrite(GusVolumeControl, RampStopped);
  const auto current = static_cast<uint8_t>(gusRead16(GusCurrentVolume | GusRead) >> 8);
  const auto target = static_cast<uint8_t>(level >> 8);
  if (current == target) return;
  // The ramp slides between its limits, the smaller one first.
  gusWrite8(GusRampStart, std::min(current, target));
  gusWrite8(GusRampEnd, std::max(current, target));
  gusWrite8(GusRampRate, FastestRamp);
  gusDoubleWrite(GusVolumeControl, target > current ? RampUp : RampDown);
}

void GusOutput::gusSetPeriod(uint8_t voice, uint32_t period) {
  gusSelectVoice(voice);
  if (period == 0) return;
  gusWrite16(GusFrequencyControl, static_cast<uint16_t>(GusFrequencyClock / period));
}

void GusOutput::gusStartVoice(uint8_t voice, uint8_t instrument, uint32_t samplePos) {
  gusSelectVoice(voice);
  // Instruments beyond the tables are empty: the voice starts at address 0
  // and stops there at once.
  const bool known = instrument < player::InstrumentSlots;
  const uint32_t start = known ? gusState.gusInstruments.sampleStart[instrument] : 0;
  const uint32_t loopStart = known ? gusState.gusInstruments.loopStart[instrument] : 0;
  const uint32_t end = known ? gusState.gusInstruments.sampleEnd[instrument] : 0;
  const uint16_t mode = known ? gusState.gusInstruments.voiceMode[instrument] : GusModeOneShot;
  writeLocation(GusCurrentHigh, start + samplePos);
  writeLocation(GusStartHigh, loopStart);
  writeLocation(GusEndHigh, end);
  gusDoubleWrite(GusVoiceControl, static_cast<uint8_t>(mode));
}

void GusOutput::gusStopVoice(uint8_t voice) {
  gusSelectVoice(voice);
  const uint8_t control = gusRead8(GusVoiceControl | GusRead);
  gusDoubleWrite(GusVoiceControl, control | GusVoiceStopped);
}

void GusOutput::gusStopRamp(uint8_t voice) {
  gusSelectVoice(voice);
  for (int i = 0; i < StopRampPolls; ++i) {
    if (gusRead8(GusVolumeControl | GusRead) & 1) break;
  }
  gusDoubleWrite(GusVolumeControl, RampStopped);
}

void GusOutput::gusSetTickRate(uint32_t tickHz) {
  sound::gusSetTickRate(tickHz);
}

}  // namespace sound
