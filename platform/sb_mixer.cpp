#include "platform/sb_mixer.h"

namespace platform {

namespace {
constexpr uint8_t MixerReset = 0x00;
constexpr uint8_t VoiceVolume = 0x04;
constexpr uint8_t MasterVolume = 0x22;
constexpr uint8_t FmVolume = 0x26;
constexpr uint8_t CdVolume = 0x28;
constexpr uint8_t LineVolume = 0x2E;
// Output control: bits 0 and 4 are reserved and read as 1; mono, filter on.
constexpr uint8_t OutputControlDefault = 0x11;
// The volume registers: 3 bits a side, bits 4 and 0 read as 1.
constexpr uint8_t VolumeReservedBits = 0x11;
}  // namespace

void SbMixer::installPorts(PortBus& bus, uint16_t base) {
  bus.install(*this, static_cast<uint16_t>(base + 0x4), 2);
}

void SbMixer::reset() {
  regs_.fill(0);
  regs_[OutputControl] = OutputControlDefault;
  for (uint8_t r : {VoiceVolume, MasterVolume, FmVolume, CdVolume, LineVolume}) regs_[r] = 0x99;
}

uint8_t SbMixer::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  if ((port & 0xF) == 0x4) return index_;
  return regs_[index_];
}

void SbMixer::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  if ((port & 0xF) == 0x4) {
    index_ = value;
    return;
  }
  switch (index_) {
    case MixerReset:
      reset();
      if (outputControlWritten) outputControlWritten(stereo());
      return;
    case OutputControl:
      regs_[OutputControl] = static_cast<uint8_t>(value | OutputControlDefault);
      if (outputControlWritten) outputControlWritten(stereo());
      return;
    case VoiceVolume:
    case MasterVolume:
    case FmVolume:
    case CdVolume:
    case LineVolume:
      regs_[index_] = static_cast<uint8_t>(value | VolumeReservedBits);
      return;
    default:
      regs_[index_] = value;
  }
}

}  // namespace platform
