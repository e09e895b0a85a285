#pragma once
// The Sound Blaster Pro's DSP (version 3.02): reset, the command protocol,
// the time constant, 8-bit DMA output in single-cycle, auto-init and
// high-speed modes, and its interrupt, reached through the ports of DspPort
// with the commands of DspCommand.
//
// Time: the DSP takes one byte per time-constant period from its DMA channel
// and sends it to its output. The machine runs it with runUntil, which stops
// right after a byte that raised the interrupt so that the interrupt can be
// delivered at that moment.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/dma.h"
#include "platform/pic.h"
#include "platform/port_bus.h"

namespace platform {

// The DSP's ports, as offsets from the card's base.
enum class DspPort : uint16_t {
  Reset = 0x6,
  ReadData = 0xA,
  WriteCommand = 0xC,      // written, a command or its data; read, the write-buffer status
  ReadBufferStatus = 0xE,  // reading it acknowledges the interrupt
};

constexpr uint16_t operator+(uint16_t base, DspPort offset) {
  return static_cast<uint16_t>(base + static_cast<uint16_t>(offset));
}

// The DSP's command bytes, written to Write Command; the parameter bytes
// follow at the same port.
enum class DspCommand : uint8_t {
  DirectDac = 0x10,             // 8-bit direct output
  SingleCycleDmaOutput = 0x14,  // 8-bit
  Adpcm2BitOutput = 0x16,
  Adpcm2BitOutputWithReference = 0x17,
  AutoInitDmaOutput = 0x1C,  // 8-bit
  MidiWritePoll = 0x38,
  SetTimeConstant = 0x40,
  SetBlockSize = 0x48,
  Adpcm4BitOutput = 0x74,
  Adpcm4BitOutputWithReference = 0x75,
  Adpcm3BitOutput = 0x76,
  Adpcm3BitOutputWithReference = 0x77,
  PauseDac = 0x80,                    // silence for a length of bytes
  HighSpeedAutoInitDmaOutput = 0x90,  // 8-bit
  HighSpeedDmaOutput = 0x91,          // 8-bit single-cycle
  PauseDma = 0xD0,
  SpeakerOn = 0xD1,
  SpeakerOff = 0xD3,
  ContinueDma = 0xD4,
  GetSpeakerStatus = 0xD8,
  ExitAutoInitDma = 0xDA,
  Identification = 0xE0,
  GetVersion = 0xE1,
  WriteTestRegister = 0xE4,
  IrqRequest = 0xF2,
};

// The command protocol, the transfer, the byte clock and the output's
// format: all that a program changes in the DSP, saved and restored whole
// (Machine::saveState). A field the DSP keeps from one call to the next
// belongs here.
struct SbDspState {
  enum class Transfer { None, Dma, Silence };

  // The command being received: its byte and the parameters so far.
  bool inReset_ = false;
  int pendingCommand_ = -1;
  std::array<uint8_t, 2> params_{};
  int paramsHave_ = 0;
  std::deque<uint8_t> readBuffer_;
  uint8_t lastRead_ = 0xFF;

  bool speakerOn_ = false;
  bool highSpeed_ = false;
  bool irqAsserted_ = false;
  uint8_t timeConstant_ = 0;
  // One block-length register, loaded by Set Block Size and by the length
  // bytes of the single-cycle commands; the auto-init and high-speed commands use it.
  uint32_t blockLength_ = 0x800;
  Transfer transfer_ = Transfer::None;
  bool autoInit_ = false;
  bool leaveAutoInit_ = false;
  bool paused_ = false;
  uint32_t blockDone_ = 0;
  uint8_t dacLevel_ = 0x80;

  // The byte clock: periods counted from clockOriginNs_ at periodNs_ each;
  // it runs once a time constant is set.
  int64_t periodNs_ = 0;
  int64_t clockOriginNs_ = 0;
  int64_t periodsDone_ = 0;
  int64_t playedNs_ = 0;

  bool stereo_ = false;
  bool nextIsRight_ = false;
  uint8_t pendingLeft_ = 0x80;
  int outputChannels_ = 1;
  uint32_t outputRateHz_ = 0;
  // The period and channels that outputRateHz_ was last worked out for.
  int64_t ratePeriodNs_ = 0;
  int rateChannels_ = 0;

  bool operator==(const SbDspState&) const = default;
};

class SbDsp final : public IoDevice, private SbDspState {
 public:
  static constexpr uint8_t ResetAnswer = 0xAA;
  static constexpr uint8_t VersionMajor = 3;
  static constexpr uint8_t VersionMinor = 2;

  SbDsp(Dma8237& dma, Pic& pic, int irq, int dmaChannel)
      : dma_(dma), pic_(pic), irq_(irq), dmaChannel_(dmaChannel) {}
  void installPorts(PortBus& bus, uint16_t base);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  // Plays the byte periods that end at or before timeNs, stopping right
  // after a byte that raised the interrupt. Times already played return at
  // once.
  struct RunResult {
    int64_t reachedNs;  // timeNs, or the end of the byte that raised the interrupt
    bool raisedIrq;
  };
  RunResult runUntil(int64_t timeNs);
  // The time up to which the DSP has played.
  int64_t playedUntilNs() const { return playedNs_; }

  // From the mixer: stereo output, and a restart of the left/right order.
  void setStereo(bool stereo);
  void setSink(AudioSink* sink) { sink_ = sink; }

  // Set by the machine: the DSP is brought up to the moment of each access.
  std::function<void()> beforeAccess;

  // State, for tests and frontends.
  bool speakerOn() const { return speakerOn_; }
  uint8_t timeConstant() const { return timeConstant_; }
  int64_t bytePeriodNs() const { return periodNs_; }
  bool transferring() const { return transfer_ != Transfer::None; }
  bool autoInit() const { return autoInit_; }
  bool highSpeed() const { return highSpeed_; }
  bool irqAsserted() const { return irqAsserted_; }
  uint32_t blockLength() const { return blockLength_; }
  uint32_t blockBytesDone() const { return blockDone_; }

  const SbDspState& state() const { return *this; }
  void restoreState(const SbDspState& saved) { SbDspState::operator=(saved); }

 private:
  void reset();
  void command(DspCommand cmd, const uint8_t* params);
  void startTransfer(Transfer kind, bool autoInit);
  void setTimeConstant(uint8_t tc);
  bool raiseIrq();  // true when the line rose (it was not already asserted)
  bool playByte();  // one byte period; true when it raised the interrupt
  // Byte periods of a running DMA transfer up to `periods` or the block's
  // end, in one go; the periods played (0 when the channel gives nothing).
  uint32_t playDmaRun(int64_t periods, bool& raised);
  bool endOfBlock();  // the block's last byte has gone: the interrupt, maybe the end
  void emitRun(const uint8_t* bytes, uint32_t count);
  void emit(uint8_t byte);
  void flush();

  Dma8237& dma_;
  Pic& pic_;
  int irq_;
  int dmaChannel_;
  AudioSink* sink_ = nullptr;

  // Work space, empty between runs: the bytes on their way to the sink and
  // playDmaRun's bytes.
  std::vector<uint8_t> output_;
  std::vector<uint8_t> run_;
};

}  // namespace platform
