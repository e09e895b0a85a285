/*
 * Emulates the mixer's register pair. A write to the Address port selects one of 256 registers,
 * and the Data port reads or writes that register in regs_. A write keeps the reserved bits set. A
 * write to Reset restores the power-on values, and a write to Reset or OutputControl reports the
 * stereo bit through outputControlWritten.
 */
#include "platform/sb_mixer.h"

namespace platform {

namespace {
// Output control: bits 0 and 4 are reserved and read as 1; mono, filter on.
constexpr uint8_t OutputControlDefault = 0x11;
// The volume registers: 3 bits a side, bits 4 and 0 read as 1.
constexpr uint8_t VolumeReservedBits = 0x11;
}  // namespace

void SbMixer::installPorts(PortBus& bus, uint16_t base) {
  bus.install(*this, base + MixerPort::Address, 2);
}

void SbMixer::reset() {
  regs_.fill(0);
  at(MixerRegister::OutputControl) = OutputControlDefault;
  for (MixerRegister r :
       {MixerRegister::VoiceVolume, MixerRegister::MasterVolume, MixerRegister::FmVolume,
        MixerRegister::CdVolume, MixerRegister::LineVolume})
    at(r) = 0x99;
}

uint8_t SbMixer::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  // Only the low nibble is compared, so base+4 (say 0x224) is Address and the other installed
  // port, 0x225, is Data.
  if (static_cast<MixerPort>(port & 0xF) == MixerPort::Address) return index_;
  return regs_[index_];
}

void SbMixer::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  if (static_cast<MixerPort>(port & 0xF) == MixerPort::Address) {
    index_ = value;
    return;
  }
  switch (static_cast<MixerRegister>(index_)) {
    case MixerRegister::Reset:
      reset();
      if (outputControlWritten) outputControlWritten(stereo());
      return;
    case MixerRegister::OutputControl:
      at(MixerRegister::OutputControl) = static_cast<uint8_t>(value | OutputControlDefault);
      if (outputControlWritten) outputControlWritten(stereo());
      return;
    case MixerRegister::VoiceVolume:
    case MixerRegister::MasterVolume:
    case MixerRegister::FmVolume:
    case MixerRegister::CdVolume:
    case MixerRegister::LineVolume:
      // OR-ing keeps bits 4 and 0 set, so writing 0x00 reads back as 0x11.
      regs_[index_] = static_cast<uint8_t>(value | VolumeReservedBits);
      return;
    default:
      // Any other register number stores and reads back the byte unchanged.
      regs_[index_] = value;
  }
}

}  // namespace platform
