#pragma once
// A fresh machine with the sound output at its start values, a tiny module
// to play, and a stand-in for the show's tick that polls the output.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/extender.h"
#include "platform_machine.h"
#include "player_test_module.h"
#include "sound/commands.h"
#include "sound/mixer.h"
#include "sound/sb_output.h"

namespace sound_test {

using testing_support::CapturingSink;

// The timer's part in playback: the poll on every tick, as the show's.
inline void pollingTick() {
  platform::outb(0x20, 0x20);
  sound::PlayerCommand(sound::Command::PollOutput);
}

// A looping sawtooth on channel 0 from the first row.
inline player_test::ModuleBuilder sawModule() {
  player_test::ModuleBuilder b;
  player_test::TestInstrument saw;
  saw.sample.resize(64);
  for (size_t i = 0; i < saw.sample.size(); ++i) saw.sample[i] = static_cast<uint8_t>(i * 4);
  saw.loops = true;
  saw.loopStart = 0;
  saw.loopEnd = 64;
  b.instruments = {saw};
  b.put(0, 0, player_test::noteCell(0, player_test::note(5, 0)));
  return b;
}

struct SoundMachine {
  explicit SoundMachine(platform::MachineConfig config = {}) : t(config) {
    sound::resetSoundState();
  }
  ~SoundMachine() { sound::resetSoundState(); }  // the output lives in this machine's memory

  bool init(uint8_t deviceByte = sound::SoundBlaster, uint16_t port = 0x220, uint8_t irq = 7) {
    sound::CommandArguments a;
    a.deviceByte = deviceByte;
    a.port = port;
    a.irq = irq;
    return sound::PlayerCommand(sound::Command::InitDevice, a).success;
  }

  // The module image with no spare capacity, so a sanitizer sees any read
  // past its end.
  bool load(const player_test::ModuleBuilder& builder) {
    image = builder.build().bytes;
    image.shrink_to_fit();
    sound::CommandArguments a;
    a.moduleImage = image;
    return sound::PlayerCommand(sound::Command::LoadModule, a).success;
  }

  // The 35 Hz tick with the poll, as the show's timer runs it.
  void startPollingTick() {
    platform::setIrqVector(0, pollingTick);
    platform::outb(0x43, 0x36);
    platform::outb(0x40, 0x2B);
    platform::outb(0x40, 0x85);
  }

  void runFor(int64_t ns) { t.machine.runUntil(t.now() + ns); }

  testing_support::PlatformMachine t;
  std::vector<uint8_t> image;
};

}  // namespace sound_test
