#include "platform/sb_dsp.h"

#include <algorithm>

namespace platform {

namespace {

// Parameter bytes that follow each command byte. Commands the DSP does not
// carry out still take their parameters, so the protocol stays in step.
constexpr std::array<uint8_t, 256> ParamCounts = [] {
  std::array<uint8_t, 256> counts{};
  counts[0x10] = 1;  // direct DAC output: sample
  counts[0x14] = 2;  // single-cycle DMA output: length - 1
  counts[0x16] = 2;  // ADPCM outputs (not carried out): length - 1
  counts[0x17] = 2;
  counts[0x38] = 1;  // MIDI output (not carried out): byte
  counts[0x40] = 1;  // time constant
  counts[0x48] = 2;  // block length - 1
  counts[0x74] = 2;  // ADPCM outputs (not carried out)
  counts[0x75] = 2;
  counts[0x76] = 2;
  counts[0x77] = 2;
  counts[0x80] = 2;  // silence: length - 1
  counts[0xE0] = 1;  // identification (not carried out)
  counts[0xE4] = 1;  // test register (not carried out)
  return counts;
}();

uint32_t lengthOf(const uint8_t* params) {
  return (uint32_t{params[0]} | params[1] << 8) + 1u;
}

}  // namespace

void SbDsp::installPorts(PortBus& bus, uint16_t base) {
  for (uint16_t offset : {0x6, 0xA, 0xC, 0xE})
    bus.install(*this, static_cast<uint16_t>(base + offset));
}

uint8_t SbDsp::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  switch (port & 0xF) {
    case 0xA:
      // With nothing waiting the data port keeps returning its last byte.
      if (!readBuffer_.empty()) {
        lastRead_ = readBuffer_.front();
        readBuffer_.pop_front();
      }
      return lastRead_;
    case 0xC:
      // Bit 7 clear: ready for a byte. In high-speed mode the DSP takes no
      // commands and reads busy until it is reset.
      return highSpeed_ ? 0xFF : 0x7F;
    case 0xE:
      // Any read of the read-buffer status acknowledges the 8-bit interrupt.
      irqAsserted_ = false;
      return static_cast<uint8_t>((readBuffer_.empty() ? 0x00 : 0x80) | 0x7F);
    default:
      return 0xFF;
  }
}

void SbDsp::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  switch (port & 0xF) {
    case 0x6:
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
    case 0xC:
      if (highSpeed_ || inReset_) return;
      if (pendingCommand_ < 0) {
        pendingCommand_ = value;
        paramsHave_ = 0;
      } else {
        params_[paramsHave_++] = value;
      }
      if (paramsHave_ == ParamCounts[pendingCommand_]) {
        const uint8_t cmd = static_cast<uint8_t>(pendingCommand_);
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

void SbDsp::command(uint8_t cmd, const uint8_t* params) {
  switch (cmd) {
    case 0x10:
      dacLevel_ = params[0];
      return;
    case 0x14:
      blockLength_ = lengthOf(params);
      startTransfer(Transfer::Dma, false);
      return;
    case 0x1C:
      startTransfer(Transfer::Dma, true);
      return;
    case 0x40:
      setTimeConstant(params[0]);
      return;
    case 0x48:
      blockLength_ = lengthOf(params);
      return;
    case 0x80:
      blockLength_ = lengthOf(params);
      startTransfer(Transfer::Silence, false);
      return;
    case 0x90:
      highSpeed_ = true;
      startTransfer(Transfer::Dma, true);
      return;
    case 0x91:
      highSpeed_ = true;
      startTransfer(Transfer::Dma, false);
      return;
    case 0xD0:
      paused_ = true;
      return;
    case 0xD1:
      speakerOn_ = true;
      return;
    case 0xD3:
      speakerOn_ = false;
      return;
    case 0xD4:
      paused_ = false;
      return;
    case 0xD8:
      readBuffer_.push_back(speakerOn_ ? 0xFF : 0x00);
      return;
    case 0xDA:
      if (autoInit_) leaveAutoInit_ = true;
      return;
    case 0xE1:
      readBuffer_.push_back(VersionMajor);
      readBuffer_.push_back(VersionMinor);
      return;
    case 0xF2:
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
