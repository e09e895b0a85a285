#include "show/program.h"

#include <array>
#include <tuple>

#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/state.h"
#include "platform/extender.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/loader.h"
#include "show/script_state.h"
#include "show/sound_device.h"
#include "show/sound_setup.h"
#include "show/tick_timer.h"
#include "show/vga_ports.h"
#include "sound/commands.h"

namespace show {

namespace {

constexpr int CtrlBreakVector = 0x1B;
constexpr int CallbackGateVector = 0x32;
constexpr uint16_t MasterPicMask = 0x21;
constexpr uint16_t SlavePicMask = 0xA1;
constexpr uint16_t KeyboardData = 0x60;
constexpr uint8_t EscapeMake = 0x01;
constexpr uint8_t EffectPaletteBase = 0xC0;
constexpr int FadeSteps = 64;

// What the program found at its entry and puts back at its exit.
struct ProgramState {
  uint32_t savedCtrlBreakVector = 0;
  uint32_t savedCallbackVector = 0;
  uint8_t savedMasterMask = 0;
  uint8_t savedSlaveMask = 0;
};
ProgramState programState;

}  // namespace

void waitRetraceStart() {
  while (platform::inb(InputStatus) & InputStatusRetrace) {
  }
  while (!(platform::inb(InputStatus) & InputStatusRetrace)) {
  }
}

void programEntry() {
  // Ctrl-Break does nothing while the program runs.
  programState.savedCtrlBreakVector = platform::getRealModeVector(CtrlBreakVector);
  platform::setRealModeVector(CtrlBreakVector, platform::realModeIret());
  programState.savedCallbackVector = platform::getRealModeVector(CallbackGateVector);
  platform::setRealModeVector(CallbackGateVector, platform::callbackGate());
  programState.savedMasterMask = platform::inb(MasterPicMask);
  programState.savedSlaveMask = platform::inb(SlavePicMask);
  main();
}

void main() {
  platform::enableInterrupts();
  selectSoundDevice();
  loadResourcePack();
  loadMusic();
  effects::buildLerp4Table();
  platform::setVideoMode(0x13);
  effects::uploadPalette();
  effects::clearImageBuffers();
  if (soundSetup.enabled) sound::PlayerCommand(sound::Command::StartPlayback);
  // On the Gravis Ultrasound every voice goes to pan position 8 of 0..15.
  if (soundSetup.enabled &&
      (soundSetup.deviceByte & sound::DeviceKindMask) == sound::GravisUltrasound) {
    for (uint8_t voice = 0; voice < 16; ++voice) {
      platform::outb(static_cast<uint16_t>(soundSetup.port + 0x102), voice);
      platform::outb(static_cast<uint16_t>(soundSetup.port + 0x103), 0x0C);
      platform::outb(static_cast<uint16_t>(soundSetup.port + 0x105), 8);
    }
  }
  startTimer();
  tickTimerState.tickCounter = 0;
  // The song goes on from order entry 0 once the pattern it started with ends.
  sound::commandState.musicPlayer.state.nextOrder = 0;

  for (;;) {
    cueState.currentFrameRoutine();
    if (platform::inb(KeyboardData) == EscapeMake) break;
    if (tickTimerState.tickCounter >= ShowLengthTicks) break;
  }

  stopTimer();
  fadeOutEffectColours();
  if (soundSetup.enabled) sound::PlayerCommand(sound::Command::StopPlayback);
  platform::setVideoMode(0x03);
  printHex(effects::rotozoomState.rotoOffsetU, 6);
  exitToDos();
}

void readEffectColours(EffectColours& colours) {
  platform::outb(DacReadIndex, EffectPaletteBase);
  for (uint8_t& component : colours) component = platform::inb(DacData);
}

void dimEffectColours(EffectColours& colours) {
  for (uint8_t& component : colours) {
    if (component > 0) --component;
  }
  platform::outb(DacWriteIndex, EffectPaletteBase);
  for (uint8_t component : colours) platform::outb(DacData, component);
}

void fadeOutEffectColours() {
  EffectColours fadeBuffer;
  readEffectColours(fadeBuffer);
  for (int step = 0; step < FadeSteps; ++step) {
    dimEffectColours(fadeBuffer);
    waitRetraceStart();
    // The tick timer is off now, so nothing else refills the Sound Blaster's
    // ring: poll it once a retrace (every 14 ms, well within the ring's 184
    // ms) so the music goes on through the fade instead of looping the ring.
    if (soundSetup.enabled) sound::PlayerCommand(sound::Command::PollOutput);
  }
}

void printHex(uint32_t value, uint32_t textOffset) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  uint8_t* text = platform::linearToNear(TextMemoryAddress);
  for (uint32_t i = 0; i < 8; ++i) {
    uint8_t* cell = text + textOffset + 16 - 2 * i;
    cell[0] = static_cast<uint8_t>(Digits[(value >> (4 * i)) & 15]);
    cell[1] = 0x03;  // cyan on black
  }
}

void exitToDos(int status) {
  platform::disableInterrupts();
  platform::setRealModeVector(CtrlBreakVector, programState.savedCtrlBreakVector);
  platform::setRealModeVector(CallbackGateVector, programState.savedCallbackVector);
  platform::outb(SlavePicMask, programState.savedSlaveMask);
  platform::outb(MasterPicMask, programState.savedMasterMask);
  platform::exitProgram(status);
}

namespace {

// The one list of the show's own state: one struct per file, each with its
// start values.
auto states() {
  return std::tie(programState, tickTimerState, cueState, scriptState, loaderState, soundSetup);
}

}  // namespace

struct ShowSnapshot {
  decltype(effects::valuesOf(states())) values;
  std::shared_ptr<const effects::EffectsSnapshot> effects;
  std::shared_ptr<const sound::SoundSnapshot> sound;
};

void resetShowState() {
  std::apply([](auto&... state) { ((state = {}), ...); }, states());
  effects::resetEffectsState();
  sound::resetSoundState();
}

std::shared_ptr<const ShowSnapshot> saveShowState() {
  auto snapshot = std::make_shared<ShowSnapshot>();
  snapshot->values = states();
  snapshot->effects = effects::saveEffectsState();
  snapshot->sound = sound::saveSoundState();
  return snapshot;
}

void restoreShowState(const ShowSnapshot& snapshot) {
  states() = snapshot.values;
  effects::restoreEffectsState(*snapshot.effects);
  sound::restoreSoundState(*snapshot.sound);
}

}  // namespace show
