#pragma once
// The Gravis Ultrasound's GF1 synthesizer: 1 MB of sample DRAM, 32 voice
// register sets of which the active ones play, the logarithmic volume with
// its ramps, 16 pan positions, and the two AdLib-style timers with their
// interrupt, reached through the ports of Gf1Port and the registers of
// Gf1Register.
//
// Time: while the GF1 runs (Reset register bit 0) it produces one stereo
// frame of all active voices every 1/R(n) seconds, R(n) = 617,400 / n for n
// active voices, rounded to whole hertz. The machine runs it with runUntil,
// which stops right after a frame that raised the interrupt line, and asks
// for nextTimerNs so that a timer interrupt is delivered at its own moment.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/page_image.h"
#include "platform/pic.h"
#include "platform/port_bus.h"

namespace platform {

// The GF1's ports, as offsets from the card's base.
enum class Gf1Port : uint16_t {
  MixControl = 0x000,
  IrqStatus = 0x006,
  TimerControl = 0x008,  // AdLib-style: written, the select; read, the timer status
  TimerData = 0x009,
  IrqDmaControl = 0x00B,  // the IRQ/DMA latches
  VoiceSelect = 0x102,
  RegisterSelect = 0x103,
  DataLow = 0x104,
  DataHigh = 0x105,
  DramData = 0x107,
};

constexpr uint16_t operator+(uint16_t base, Gf1Port offset) {
  return static_cast<uint16_t>(base + static_cast<uint16_t>(offset));
}

// The GF1's registers, chosen by their number in Register Select and then
// written or read through Data Low and Data High. The voice registers (00h
// to 0Fh) are those of the voice in Voice Select. A word register takes a
// word at Data Low, or its low byte there and its high byte at Data High; a
// byte register takes the byte written to Data High.
enum class Gf1Register : uint8_t {
  // Voice registers.
  VoiceControl = 0x00,
  FrequencyControl = 0x01,
  StartAddressHigh = 0x02,
  StartAddressLow = 0x03,
  EndAddressHigh = 0x04,
  EndAddressLow = 0x05,
  RampRate = 0x06,
  RampStart = 0x07,
  RampEnd = 0x08,
  CurrentVolume = 0x09,
  CurrentAddressHigh = 0x0A,
  CurrentAddressLow = 0x0B,
  PanPosition = 0x0C,
  VolumeControl = 0x0D,
  ActiveVoices = 0x0E,
  IrqSource = 0x0F,  // read only
  // Global registers.
  DramDmaControl = 0x41,
  DramIoAddressLow = 0x43,
  DramIoAddressHigh = 0x44,
  TimerControl = 0x45,
  Timer1Count = 0x46,
  Timer2Count = 0x47,
  SamplingControl = 0x49,
  Reset = 0x4C,
};

// What Register Select takes to write a register: its number.
constexpr uint8_t gf1WriteSelect(Gf1Register r) {
  return static_cast<uint8_t>(r);
}
// What Register Select takes to read a register: a voice register's number
// with bit 7 set, a global register's own number.
constexpr uint8_t gf1ReadSelect(Gf1Register r) {
  const auto n = static_cast<uint8_t>(r);
  return n <= static_cast<uint8_t>(Gf1Register::IrqSource) ? static_cast<uint8_t>(n | 0x80) : n;
}

// The voices, the registers, the timers and the frame clock: all that a
// program changes in the GF1 besides its DRAM, saved and restored whole
// (Machine::saveState). A field the GF1 keeps from one call to the next
// belongs here.
struct Gf1State {
  struct Voice {
    uint8_t control = 1;        // Voice Control
    uint8_t volumeControl = 1;  // Volume Control
    uint16_t frequency = 0;     // Frequency Control
    // 29-bit positions: byte address << 9 | 9-bit fraction.
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t position = 0;
    uint16_t volume = 0;  // 12-bit: exponent << 8 | mantissa
    uint8_t rampRate = 0;
    uint8_t rampStart = 0;
    uint8_t rampEnd = 0;
    uint8_t pan = 7;
    uint32_t rampFrames = 0;  // frames since the ramp's last step
    bool waveIrq = false;
    bool rampIrq = false;
    bool operator==(const Voice&) const = default;
  };
  struct Timer {
    bool running = false;
    uint8_t count = 0xFF;
    int64_t nextNs = 0;
    bool operator==(const Timer&) const = default;
  };

  std::array<Voice, 32> voices_{};
  uint8_t voiceSelect_ = 0;
  uint8_t registerSelect_ = 0;
  uint8_t dataLow_ = 0;
  uint32_t dramAddress_ = 0;
  uint8_t mixControl_ = 0x03;
  uint8_t reset_ = 0;         // Reset: held in reset until a driver starts it
  uint8_t timerControl_ = 0;  // Timer Control
  uint8_t dmaControl_ = 0;
  uint8_t samplingControl_ = 0;
  uint8_t adlibSelect_ = 0;
  uint8_t adlibStatus_ = 0;
  uint8_t adlibMasks_ = 0;
  uint8_t irqStatus_ = 0;
  bool line_ = false;
  bool raised_ = false;  // the line rose during the current run
  std::array<Timer, 2> timers_{};
  int activeVoices_ = 14;

  // The frame clock: frames counted from frameOriginNs_ at frameRateHz().
  int64_t frameOriginNs_ = 0;
  int64_t framesDone_ = 0;
  int64_t playedNs_ = 0;
  uint64_t framesTotal_ = 0;

  bool operator==(const Gf1State&) const = default;
};

class Gf1 final : public IoDevice, private Gf1State {
 public:
  static constexpr uint32_t DramBytes = 1u << 20;
  static constexpr int VoiceCount = 32;
  // Each active voice takes 1.619695497 us of a frame.
  static constexpr uint32_t VoiceClockHz = 617400;

  Gf1(Pic& pic, int irq);
  void installPorts(PortBus& bus, uint16_t base);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;
  uint16_t read16(uint16_t port) override;
  void write16(uint16_t port, uint16_t value) override;

  // Plays the frames that end at or before timeNs and lets the timers run
  // to that moment, stopping right after a frame that raised the interrupt
  // line. Times already played return at once.
  struct RunResult {
    int64_t reachedNs;  // timeNs, or the end of the frame that raised the interrupt
    bool raisedIrq;
  };
  RunResult runUntil(int64_t timeNs);
  // The next moment at which a timer may interrupt; INT64_MAX when none runs
  // with its interrupt enabled.
  int64_t nextTimerNs() const;
  int64_t playedUntilNs() const { return playedNs_; }

  void setSink(AudioSink* sink) { sink_ = sink; }
  // Set by the machine: the GF1 is brought up to the moment of each access.
  std::function<void()> beforeAccess;

  // The voice's state as the registers hold it, for tests and benchmarks.
  using Gf1State::Voice;
  const Voice& voice(int v) const { return voices_[static_cast<size_t>(v & 31)]; }
  int activeVoices() const { return activeVoices_; }
  uint32_t frameRateHz() const;
  bool running() const { return (reset_ & 1) != 0; }
  uint8_t irqStatus() const { return irqStatus_; }
  bool irqLine() const { return line_; }
  uint8_t dram(uint32_t address) const { return dram_[address & (DramBytes - 1)]; }
  uint64_t framesPlayed() const { return framesTotal_; }
  // Renders `frames` frames of the active voices into `out` (left, right
  // interleaved), as the card's output would carry them.
  void render(int16_t* out, uint32_t frames);

  const Gf1State& state() const { return *this; }
  void restoreState(const Gf1State& saved) { Gf1State::operator=(saved); }
  // The DRAM, as pages shared with `previous` where the bytes are the same.
  PageImage saveDram(const PageImage* previous) const;
  void restoreDram(const PageImage& saved);

 private:
  static constexpr std::array<int64_t, 2> TimerUnitNs = {80'000, 320'000};

  Gf1Port portOffset(uint16_t port) const {
    return static_cast<Gf1Port>(static_cast<uint16_t>(port - base_));
  }
  void writeRegister(uint8_t reg, uint16_t value);
  uint16_t readRegister(uint8_t reg);
  void writeAdlibControl(uint8_t value);
  void startTimer(int t, int64_t nowNs);
  void runTimers(int64_t timeNs);
  void resetGf1();
  void setActiveVoices(int n);
  void restartFrameClock();
  void updateIrqLine();
  bool voiceIrqsEnabled() const;
  void renderVoice(Voice& v, int32_t* mix, uint32_t frames);
  void stepRamp(Voice& v);
  void voiceBoundary(Voice& v);
  void flush();

  Pic& pic_;
  int irq_;
  uint16_t base_ = 0x240;
  AudioSink* sink_ = nullptr;

  // The DRAM is saved apart from Gf1State, as pages (saveDram).
  std::vector<uint8_t> dram_;  // one mirror byte past the end: the last byte's partner
  // Work space, empty or overwritten between runs: the voices' sums and the
  // frames on their way to the sink.
  std::vector<int32_t> mix_;
  std::vector<int16_t> output_;
};

}  // namespace platform
