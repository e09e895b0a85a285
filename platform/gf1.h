#pragma once
// The Gravis Ultrasound's GF1 synthesizer: 1 MB of sample DRAM, 32 voice
// register sets of which the active ones play, the logarithmic volume with
// its ramps, 16 pan positions, and the two AdLib-style timers with their
// interrupt. Ports, as offsets from the base: 0 Mix Control, 6 IRQ Status,
// 8/9 timer control, B IRQ/DMA latch, 102 voice select, 103 register select,
// 104/105 data low/high, 107 DRAM data.
//
// Time: while the GF1 runs (reg 0x4C bit 0) it produces one stereo frame of
// all active voices every 1/R(n) seconds, R(n) = 617,400 / n for n active
// voices, rounded to whole hertz. The machine runs it with runUntil, which
// stops right after a frame that raised the interrupt line, and asks for
// nextTimerNs so that a timer interrupt is delivered at its own moment.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/pic.h"
#include "platform/port_bus.h"

namespace platform {

class Gf1 final : public IoDevice {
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
  struct Voice {
    uint8_t control = 1;        // reg 0x00
    uint8_t volumeControl = 1;  // reg 0x0D
    uint16_t frequency = 0;     // reg 0x01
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
  };
  const Voice& voice(int v) const { return voices_[static_cast<size_t>(v & 31)]; }
  // Direct register access on a voice, as through the ports.
  void writeVoiceRegister(int v, uint8_t reg, uint16_t value);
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

 private:
  struct Timer {
    bool running = false;
    uint8_t count = 0xFF;
    int64_t nextNs = 0;
  };
  static constexpr std::array<int64_t, 2> TimerUnitNs = {80'000, 320'000};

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

  std::vector<uint8_t> dram_;  // one mirror byte past the end: the last byte's partner
  std::array<Voice, VoiceCount> voices_{};
  uint8_t voiceSelect_ = 0;
  uint8_t registerSelect_ = 0;
  uint8_t dataLow_ = 0;
  uint32_t dramAddress_ = 0;
  uint8_t mixControl_ = 0x03;
  uint8_t reset_ = 0;         // reg 0x4C: held in reset until a driver starts it
  uint8_t timerControl_ = 0;  // reg 0x45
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

  std::vector<int32_t> mix_;
  std::vector<int16_t> output_;
};

}  // namespace platform
