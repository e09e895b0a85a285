#pragma once
// The Sound Blaster Pro mixer: a register number written to Address, its
// value at Data. Only Output Control (its stereo bit) changes what the card
// plays; the volume registers are kept and read back, and the output is
// taken at unity gain, since their steps are not documented consistently.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/port_bus.h"

namespace platform {

// The mixer's ports, as offsets from the card's base.
enum class MixerPort : uint16_t {
  Address = 0x4,
  Data = 0x5,
};

constexpr uint16_t operator+(uint16_t base, MixerPort offset) {
  return static_cast<uint16_t>(base + static_cast<uint16_t>(offset));
}

// The mixer's registers, as numbers written to Address.
enum class MixerRegister : uint8_t {
  Reset = 0x00,
  VoiceVolume = 0x04,
  OutputControl = 0x0E,
  MasterVolume = 0x22,
  FmVolume = 0x26,
  CdVolume = 0x28,
  LineVolume = 0x2E,
};

// The registers and the index: all that a program changes in the mixer,
// saved and restored whole (Machine::saveState).
struct SbMixerState {
  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
  bool operator==(const SbMixerState&) const = default;
};

class SbMixer final : public IoDevice, private SbMixerState {
 public:
  // Output Control's stereo bit.
  static constexpr uint8_t OutputStereo = 0x02;

  SbMixer() { reset(); }
  void installPorts(PortBus& bus, uint16_t base);
  uint8_t read8(uint16_t port) override;
  void write8(uint16_t port, uint8_t value) override;

  uint8_t reg(uint8_t index) const { return regs_[index]; }
  uint8_t reg(MixerRegister r) const { return reg(static_cast<uint8_t>(r)); }
  bool stereo() const { return (reg(MixerRegister::OutputControl) & OutputStereo) != 0; }

  const SbMixerState& state() const { return *this; }
  // The DSP's stereo setting is part of the DSP's own state, so a restore
  // tells it nothing.
  void restoreState(const SbMixerState& saved) { SbMixerState::operator=(saved); }

  // Set by the machine: the card is brought up to the moment of each access,
  // and hears of every write of output control (stereo bit, and the restart
  // of its left/right alternation).
  std::function<void()> beforeAccess;
  std::function<void(bool stereo)> outputControlWritten;

 private:
  void reset();
  uint8_t& at(MixerRegister r) { return regs_[static_cast<uint8_t>(r)]; }
};

}  // namespace platform
