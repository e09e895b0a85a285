#include "platform/sb_dsp.h"

#include <algorithm>

namespace platform {

namespace {

// Parameter bytes that follow each command byte. Commands the DSP does not
// carry out still take their parameters, so the protocol stays in step.
constexpr std::array<uint8_t, 256> ParamCounts = [] {
  std::array<uint8_t, 256> counts{};
  auto set = [&counts](DspCommand c, uint8_t n) { counts[static_cast<uint8_t>(c)] = n; };
  set(DspCommand::DirectDac, 1);             // sample
  set(DspCommand::SingleCycleDmaOutput, 2);  // length - 1
  set(DspCommand::SetTimeConstant, 1);       // time constant
  set(DspCommand::SetBlockSize, 2);          // block length - 1
  set(DspCommand::PauseDac, 2);              // silence: length - 1
  // Not carried out: the ADPCM outputs (length - 1), MIDI output (byte),
  // identification and the test register.
  set(DspCommand::Adpcm2BitOutput, 2);
  set(DspCommand::Adpcm2BitOutputWithReference, 2);
  set(DspCommand::Adpcm4BitOutput, 2);
  set(DspCommand::Adpcm4BitOutputWithReference, 2);
  set(DspCommand::Adpcm3BitOutput, 2);
  set(DspCommand::Adpcm3BitOutputWithReference, 2);
  set(DspCommand::MidiWritePoll, 1);
  set(DspCommand::Identification, 1);
  set(DspCommand::WriteTestRegister, 1);
  return counts;
}();

uint32_t lengthOf(const uint8_t* params) {
  return (uint32_t{params[0]} | params[1] << 8) + 1u;
}

}  // namespace

void SbDsp::installPorts(PortBus& bus, uint16_t base) {
  for (DspPort offset :
       {DspPort::Reset, DspPort::ReadData, DspPort::WriteCommand, DspPort::ReadBufferStatus})
    bus.install(*this, base + offset);
}

uint8_t SbDsp::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  switch (static_cast<DspPort>(port & 0xF)) {
    case DspPort::ReadData:
      // With nothing waiting the data port keeps returning its last byte.
      if (!readBuffer_.empty()) {
        lastRead_ = readBuffer_.front();
        readBuffer_.pop_front();
      }
      return lastRead_;
    case DspPort::WriteCommand:
      // Bit 7 clear: ready for a byte. In high-speed mode the DSP takes no
      // commands and reads busy until it is reset.
      return highSpeed_ ? 0xFF : 0x7F;
    case DspPort::ReadBufferStatus:
      // Any read of the read-buffer status acknowledges the 8-bit interrupt.
      irqAsserted_ = false;
      return static_cast<uint8_t>((readBuffer_.empty() ? 0x00 : 0x80) | 0x7F);
    default:
      return 0xFF;
  }
}

void SbDsp::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  switch (static_cast<DspPort>(port & 0xF)) {
    case DspPort::Reset:
      if (value & 1) {
        inReset_ = true;
        reset();
      } else if (inReset_) {
        // The answer is ready at once; the real DSP takes up to about 100 us,
        // which the machine's polling program could not notice.
        inReset_ = false;
        readBuffer_.clear();
        readBuffer_.push_back(ResetAnswer);
      }
      return;
    case DspPort::WriteCommand:
      if (highSpeed_ || inReset_) return;
      if (pendingCommand_ < 0) {
        pendingCommand_ = value;
        paramsHave_ = 0;
      } else {
        params_[paramsHave_++] = value;
      }
      if (paramsHave_ == ParamCounts[pendingCommand_]) {
        const auto cmd = static_cast<DspCommand>(pendingCommand_);
        pendingCommand_ = -1;
        command(cmd, params_.data());
      }
      return;
    default:
      return;
  }
}

void SbDsp::reset() {
  // A reset aborts any transfer, leaves high-speed mode, drops the interrupt
  // line and turns the speaker off; the time constant stays.
  pendingCommand_ = -1;
  paramsHave_ = 0;
  readBuffer_.clear();
  speakerOn_ = false;
  highSpeed_ = false;
  irqAsserted_ = false;
  transfer_ = Transfer::None;
  autoInit_ = false;
  leaveAutoInit_ = false;
  paused_ = false;
  blockDone_ = 0;
  dacLevel_ = 0x80;
}

void SbDsp::command(DspCommand cmd, const uint8_t* params) {
  switch (cmd) {
    case DspCommand::DirectDac:
      dacLevel_ = params[0];
      return;
    case DspCommand::SingleCycleDmaOutput:
      blockLength_ = lengthOf(params);
      startTransfer(Transfer::Dma, false);
      return;
    case DspCommand::AutoInitDmaOutput:
      startTransfer(Transfer::Dma, true);
      return;
    case DspCommand::SetTimeConstant:
      setTimeConstant(params[0]);
      return;
    case DspCommand::SetBlockSize:
      blockLength_ = lengthOf(params);
      return;
    case DspCommand::PauseDac:
      blockLength_ = lengthOf(params);
      startTransfer(Transfer::Silence, false);
      return;
    case DspCommand::HighSpeedAutoInitDmaOutput:
      highSpeed_ = true;
      startTransfer(Transfer::Dma, true);
      return;
    case DspCommand::HighSpeedDmaOutput:
      highSpeed_ = true;
      startTransfer(Transfer::Dma, false);
      return;
    case DspCommand::PauseDma:
      paused_ = true;
      return;
    case DspCommand::SpeakerOn:
      speakerOn_ = true;
      return;
    case DspCommand::SpeakerOff:
      speakerOn_ = false;
      return;
    case DspCommand::ContinueDma:
      paused_ = false;
      return;
    case DspCommand::GetSpeakerStatus:
      readBuffer_.push_back(speakerOn_ ? 0xFF : 0x00);
      return;
    case DspCommand::ExitAutoInitDma:
      if (autoInit_) leaveAutoInit_ = true;
      return;
    case DspCommand::GetVersion:
      readBuffer_.push_back(VersionMajor);
      readBuffer_.push_back(VersionMinor);
      return;
    case DspCommand::IrqRequest:
      raiseIrq();
      return;
    default:
      return;
  }
}

void SbDsp::startTransfer(Transfer kind, bool autoInit) {
  // A new output command replaces the transfer in progress; the DMA channel
  // keeps its position.
  transfer_ = kind;
  autoInit_ = autoInit;
  leaveAutoInit_ = false;
  paused_ = false;
  blockDone_ = 0;
}

void SbDsp::setTimeConstant(uint8_t tc) {
  // byte rate = 1,000,000 / (256 - TC): one byte every 256 - TC microseconds.
  // The new rate counts from the moment of the write.
  flush();
  timeConstant_ = tc;
  periodNs_ = int64_t{256 - tc} * 1000;
  clockOriginNs_ = playedNs_;
  periodsDone_ = 0;
}

void SbDsp::setStereo(bool stereo) {
  // Writing output control restarts the left/right alternation with left.
  flush();
  stereo_ = stereo;
  nextIsRight_ = false;
}

bool SbDsp::raiseIrq() {
  // The line stays up until acknowledged; the edge-triggered PIC sees only
  // its rise, so an unacknowledged interrupt gives no further ones.
  if (irqAsserted_) return false;
  irqAsserted_ = true;
  pic_.raise(irq_);
  return true;
}

SbDsp::RunResult SbDsp::runUntil(int64_t timeNs) {
  if (timeNs <= playedNs_) return {timeNs, false};
  if (periodNs_ == 0) {
    // No time constant yet: the byte clock is not running.
    playedNs_ = timeNs;
    return {timeNs, false};
  }
  for (;;) {
    const int64_t next = clockOriginNs_ + (periodsDone_ + 1) * periodNs_;
    if (next > timeNs) break;
    // A running DMA transfer is played a stretch at a time, up to the
    // block's end; anything else a byte at a time.
    if (transfer_ == Transfer::Dma && !paused_) {
      bool raised = false;
      const int64_t periods = (timeNs - clockOriginNs_) / periodNs_ - periodsDone_;
      if (const uint32_t played = playDmaRun(periods, raised)) {
        periodsDone_ += played;
        playedNs_ = clockOriginNs_ + periodsDone_ * periodNs_;
        if (raised) {
          flush();
          return {playedNs_, true};
        }
        continue;
      }
    }
    ++periodsDone_;
    playedNs_ = next;
    if (playByte()) {
      flush();
      return {next, true};
    }
  }
  playedNs_ = timeNs;
  flush();
  return {timeNs, false};
}

bool SbDsp::playByte() {
  bool raised = false;
  if (transfer_ != Transfer::None && !paused_) {
    bool got = true;
    if (transfer_ == Transfer::Dma) {
      // A masked channel or one at terminal count without auto-init delivers
      // nothing: the DSP waits and its output holds.
      uint8_t byte = 0;
      got = dma_.transferToDevice(dmaChannel_, byte);
      if (got) dacLevel_ = byte;
    } else {
      dacLevel_ = 0x80;
    }
    if (got && ++blockDone_ >= blockLength_) raised = endOfBlock();
  }
  emit(speakerOn_ ? dacLevel_ : 0x80);
  return raised;
}

bool SbDsp::endOfBlock() {
  blockDone_ = 0;
  const bool raised = raiseIrq();
  if (!autoInit_ || leaveAutoInit_) {
    transfer_ = Transfer::None;
    autoInit_ = false;
    leaveAutoInit_ = false;
    // A single-cycle high-speed block ends high-speed mode with it; only
    // auto-init high-speed output needs a reset to stop.
    highSpeed_ = false;
  }
  return raised;
}

uint32_t SbDsp::playDmaRun(int64_t periods, bool& raised) {
  const uint32_t toBlockEnd = blockLength_ > blockDone_ ? blockLength_ - blockDone_ : 1;
  const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(periods, toBlockEnd));
  run_.resize(wanted);
  const uint32_t got = dma_.transferToDevice(dmaChannel_, run_.data(), wanted);
  if (got == 0) return 0;
  dacLevel_ = run_[got - 1];
  if (!speakerOn_) std::fill_n(run_.data(), got, uint8_t{0x80});
  emitRun(run_.data(), got);
  blockDone_ += got;
  if (blockDone_ >= blockLength_) raised = endOfBlock();
  return got;
}

void SbDsp::emitRun(const uint8_t* bytes, uint32_t count) {
  if (!sink_) return;
  emit(bytes[0]);  // takes care of a change of format
  uint32_t i = 1;
  if (!stereo_) {
    output_.insert(output_.end(), bytes + i, bytes + count);
    return;
  }
  // Stereo: finish the frame that is open, then whole left-right pairs.
  if (nextIsRight_ && i < count) emit(bytes[i++]);
  const uint32_t pairs = (count - i) / 2;
  output_.insert(output_.end(), bytes + i, bytes + i + 2 * pairs);
  i += 2 * pairs;
  if (i < count) emit(bytes[i]);
}

void SbDsp::emit(uint8_t byte) {
  if (!sink_) return;
  const int channels = stereo_ ? 2 : 1;
  // The output's rate is worked out again only when the period or the
  // channels have changed since the last byte: its two divisions cost more
  // than the rest of a byte's way.
  if (periodNs_ != ratePeriodNs_ || channels != rateChannels_) {
    ratePeriodNs_ = periodNs_;
    rateChannels_ = channels;
    // Stereo: the bytes go alternately left and right, so frames come at
    // half the byte rate.
    const uint32_t rateHz = static_cast<uint32_t>(1'000'000'000 / periodNs_ / channels);
    if (channels != outputChannels_ || rateHz != outputRateHz_) {
      flush();
      outputChannels_ = channels;
      outputRateHz_ = rateHz;
    }
  }
  if (!stereo_) {
    output_.push_back(byte);
  } else if (!nextIsRight_) {
    pendingLeft_ = byte;
    nextIsRight_ = true;
  } else {
    output_.push_back(pendingLeft_);
    output_.push_back(byte);
    nextIsRight_ = false;
  }
}

void SbDsp::flush() {
  if (sink_ && !output_.empty()) sink_->audioFrames(output_, outputChannels_, outputRateHz_);
  output_.clear();
}

}  // namespace platform
