#include "sound/commands.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/extender.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "sound/gus_output.h"
#include "sound/mixer.h"
#include "sound/sb_output.h"

namespace sound {

CommandState commandState;

namespace {

// The card's real-mode stub, in the program's memory below 1 MB after the
// timer's.
constexpr uint32_t SoundIrqStubOffset = 0x20;

constexpr uint16_t MixerAddress = 0x04;
constexpr uint16_t MixerData = 0x05;
constexpr uint8_t MixerOutputControl = 0x0E;
constexpr uint8_t MixerStereo = 0x22;
constexpr uint8_t MixerMono = 0x20;

using Routine = CommandResult (*)(const CommandArguments&);

player::PlayerState& state() {
  return commandState.musicPlayer.state;
}
bool onGravisUltrasound() {
  return state().deviceKind == GravisUltrasound;
}
bool isPlaying() {
  return (state().playerFlags & player::playing) != 0;
}

CommandResult succeed(const CommandArguments&) {
  return {};
}

CommandResult initDevice(const CommandArguments& a) {
  player::PlayerState& s = state();
  if (a.deviceByte & DeviceStereo) s.playerFlags |= player::stereo;
  s.deviceKind = a.deviceByte & DeviceKindMask;
  commandState.soundPort = a.port;
  commandState.soundIrq = a.irq;
  if (onGravisUltrasound()) {
    // Two resets around a timer start and stop leave the card silent with
    // its timer stopped and nothing pending in the card or the PICs.
    gusReset();
    gusSetTickRate(50);
    gusStopTimer();
    gusReset();
    platform::outb(0x20, 0x20);
    platform::outb(0xA0, 0x20);
    gusAcknowledge();
    platform::outb(0x20, 0x20);
    platform::outb(0xA0, 0x20);
    // A card that does not keep a byte written to its memory is not there:
    // refused as the Sound Blaster is when its DSP does not answer.
    if (!gusAnswers()) return {false, 0, Failure::NoAnswer};
    commandState.irqRoutine = gusInterrupt;
    // The player now drives the card's voices instead of the mixer.
    commandState.musicPlayer.output = &gusOutput;
    return {};
  }
  if (s.deviceKind == SoundBlasterPro) {
    platform::outb(static_cast<uint16_t>(commandState.soundPort + MixerAddress),
                   MixerOutputControl);
    platform::outb(static_cast<uint16_t>(commandState.soundPort + MixerData),
                   (s.playerFlags & player::stereo) ? MixerStereo : MixerMono);
  }
  // The DSP runs at the table rate; in stereo a frame takes two bytes.
  s.mixRate = RateTable[std::min<uint8_t>(a.rateIndex, RateCount - 1)];
  if (s.playerFlags & player::stereo) s.mixRate >>= 1;
  if (!allocateOutputBuffers()) return {false, 0, Failure::OutOfMemory};
  if (!dspInit(a.rateIndex)) return {false, 0, Failure::NoAnswer};
  commandState.irqRoutine = sbInterrupt;
  return {};
}

CommandResult startPlayback(const CommandArguments&) {
  if (isPlaying()) return {};
  player::startSong(commandState.musicPlayer);
  if (!onGravisUltrasound()) renderSpan(0, RingBytes);
  commandState.savedIrqHandler = platform::getIrqVector(commandState.soundIrq);
  platform::setIrqVector(commandState.soundIrq, commandState.irqRoutine);
  commandState.savedRealModeVector =
      platform::installRealModeIrqStub(commandState.soundIrq, commandState.irqRoutine,
                                       platform::programLowArea() + SoundIrqStubOffset);
  platform::setIrqMask(commandState.soundIrq, false);
  if (onGravisUltrasound()) {
    gusSetTickRate(state().tickHz);
  } else {
    sbStartOutput();
  }
  state().playerFlags |= player::playing;
  return {};
}

CommandResult stopPlayback(const CommandArguments&) {
  if (!isPlaying()) return {};
  state().playerFlags &= ~player::playing;
  if (onGravisUltrasound()) {
    gusStopTimer();
    gusReset();
  } else {
    sbStopOutput();
  }
  // The mask bit stays as it is: the program's exit restores all of them.
  platform::restoreRealModeIrqVector(commandState.soundIrq, commandState.savedRealModeVector);
  platform::setIrqVector(commandState.soundIrq, commandState.savedIrqHandler);
  return {};
}

CommandResult pollOutput(const CommandArguments&) {
  // Every music tick of the Sound Blaster path happens in here.
  if (onGravisUltrasound() || !isPlaying()) return {};
  refillRing();
  return {};
}

CommandResult getPosition(const CommandArguments&) {
  const player::PlayerState& s = state();
  return {true, (s.nextOrder - 1) * 64 + (uint32_t{s.row} - 1)};
}

CommandResult loadModule(const CommandArguments& a) {
  if (!player::initModule(commandState.musicPlayer, a.moduleImage)) return {false, 0};
  if (!onGravisUltrasound()) return {};
  gusUploadSamples(commandState.musicPlayer);
  for (uint8_t v = 0; v < player::ChannelSlots; ++v)
    gusSetPan(v, commandState.musicPlayer.channels[v].rightSide ? 12 : 3);
  // Voice 6 sits near the middle whatever its side.
  gusSetPan(6, 7);
  return {};
}

CommandResult jumpToOrder(const CommandArguments& a) {
  return {player::seekOrder(commandState.musicPlayer, a.order), 0};
}

CommandResult setAmplification(const CommandArguments& a) {
  state().amplification = a.amplification;
  buildMixTables(commandState.musicPlayer);
  return {};
}

constexpr std::array<Routine, CommandCount> CommandTable = {
    succeed,           // 0
    initDevice,        // 1
    startPlayback,     // 2
    stopPlayback,      // 3
    pollOutput,        // 4
    getPosition,       // 5
    succeed,           // 6
    loadModule,        // 7
    jumpToOrder,       // 8
    succeed,           // 9
    setAmplification,  // 10
};

}  // namespace

CommandResult PlayerCommand(uint8_t number, const CommandArguments& arguments) {
  if (number >= CommandTable.size()) return {};
  return CommandTable[number](arguments);
}

namespace {

// The one list of the sound output's state: one struct per file, each with
// its start values.
auto states() {
  return std::tie(commandState, mixerState, sbOutputState, gusState);
}

template <class... State>
std::tuple<State...> valuesOf(std::tuple<State&...>);

}  // namespace

struct SoundSnapshot {
  decltype(valuesOf(states())) values;
};

void resetSoundState() {
  std::apply([](auto&... state) { ((state = {}), ...); }, states());
}

std::shared_ptr<const SoundSnapshot> saveSoundState() {
  auto snapshot = std::make_shared<SoundSnapshot>();
  snapshot->values = states();
  return snapshot;
}

void restoreSoundState(const SoundSnapshot& snapshot) {
  states() = snapshot.values;
}

}  // namespace sound
