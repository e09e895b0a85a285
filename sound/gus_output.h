#pragma once
// The Gravis Ultrasound output: the card plays the music itself. Every
// sample is copied once into the card's memory, player channel v drives card
// voice v (16 voices are active), and the card's timer 1 paces the music
// ticks: it interrupts at twice the tick rate and every second interrupt
// runs a tick. All access goes through soundPort.

#include <array>
#include <cstdint>

#include "player/output.h"
#include "player/state.h"

namespace sound {

// Port offsets from soundPort.
inline constexpr uint16_t GusMixControl = 0x000;
inline constexpr uint16_t GusIrqStatus = 0x006;
inline constexpr uint16_t GusTimerControl = 0x008;
inline constexpr uint16_t GusTimerData = 0x009;
inline constexpr uint16_t GusVoiceSelect = 0x102;
inline constexpr uint16_t GusRegisterSelect = 0x103;
inline constexpr uint16_t GusDataLow = 0x104;
inline constexpr uint16_t GusDataHigh = 0x105;
inline constexpr uint16_t GusDramData = 0x107;

// Synthesizer registers; a voice register is read at its number OR 0x80.
inline constexpr uint8_t GusVoiceControl = 0x00;
inline constexpr uint8_t GusFrequencyControl = 0x01;
inline constexpr uint8_t GusStartHigh = 0x02;
inline constexpr uint8_t GusStartLow = 0x03;
inline constexpr uint8_t GusEndHigh = 0x04;
inline constexpr uint8_t GusEndLow = 0x05;
inline constexpr uint8_t GusRampRate = 0x06;
inline constexpr uint8_t GusRampStart = 0x07;
inline constexpr uint8_t GusRampEnd = 0x08;
inline constexpr uint8_t GusCurrentVolume = 0x09;
inline constexpr uint8_t GusCurrentHigh = 0x0A;
inline constexpr uint8_t GusCurrentLow = 0x0B;
inline constexpr uint8_t GusPanPosition = 0x0C;
inline constexpr uint8_t GusVolumeControl = 0x0D;
inline constexpr uint8_t GusActiveVoices = 0x0E;
inline constexpr uint8_t GusDramDmaControl = 0x41;
inline constexpr uint8_t GusDramAddressLow = 0x43;
inline constexpr uint8_t GusDramAddressHigh = 0x44;
inline constexpr uint8_t GusTimerControlRegister = 0x45;
inline constexpr uint8_t GusTimer1Count = 0x46;
inline constexpr uint8_t GusSamplingControl = 0x49;
inline constexpr uint8_t GusReset = 0x4C;
inline constexpr uint8_t GusIrqSource = 0x8F;
inline constexpr uint8_t GusRead = 0x80;

inline constexpr uint8_t GusVoices = 16;
// Voice Control values: stopped, looping forward, one-shot.
inline constexpr uint8_t GusVoiceStopped = 3;
inline constexpr uint8_t GusModeLoop = 8;
inline constexpr uint8_t GusModeOneShot = 0;
// Frequency Control = GusFrequencyClock / period.
inline constexpr uint32_t GusFrequencyClock = 371882;

// Per-instrument card addresses and voice modes, filled by gusUploadSamples.
struct GusInstrumentTables {
  std::array<uint32_t, player::InstrumentSlots> sampleStart{};
  std::array<uint32_t, player::InstrumentSlots> loopStart{};
  std::array<uint32_t, player::InstrumentSlots> sampleEnd{};
  std::array<uint16_t, player::InstrumentSlots> voiceMode{};
};
struct GusState {
  GusInstrumentTables gusInstruments;
  // Toggled by every timer interrupt; a tick runs when it becomes 1.
  uint8_t gusHalfTick = 0;
};
extern GusState gusState;

// Register access, each piece with interrupts disabled.
void gusWrite8(uint8_t reg, uint8_t value);
void gusWrite16(uint8_t reg, uint16_t value);
// Voice Control and Volume Control: the write, a delay, the same write again.
void gusDoubleWrite(uint8_t reg, uint8_t value);
uint8_t gusRead8(uint8_t reg);
uint16_t gusRead16(uint8_t reg);
void gusSelectVoice(uint8_t voice);
void gusDelay();

void gusReset();
// Writes two bytes to the card's memory and reads them back, as set-up
// programs check for the card; the bytes' old values are put back.
bool gusAnswers();
void gusUploadSamples(const player::Player& p);
void gusSetPan(uint8_t voice, uint8_t pan);
// Timer 1 counts up from its count to 256 in 80 us units and then
// interrupts; the count that gusSetTickRate gives it for a tick rate.
inline constexpr uint32_t GusTimerUnitsPerSecond = 12500;
inline constexpr int64_t GusTimerUnitNs = 80'000;
uint8_t gusTimer1Count(uint32_t tickHz);
void gusSetTickRate(uint32_t tickHz);
void gusStopTimer();
void gusAcknowledge();
// The card's interrupt routine.
void gusInterrupt();

// The voice operations as the player calls them.
class GusOutput final : public player::VoiceOutput {
 public:
  void gusSetVolume(uint8_t voice, uint16_t level) override;
  void gusSetPeriod(uint8_t voice, uint32_t period) override;
  void gusStartVoice(uint8_t voice, uint8_t instrument, uint32_t samplePos) override;
  void gusStopVoice(uint8_t voice) override;
  void gusStopRamp(uint8_t voice) override;
  void gusSetTickRate(uint32_t tickHz) override;
};
extern GusOutput gusOutput;

}  // namespace sound
