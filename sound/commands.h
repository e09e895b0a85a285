#pragma once
// The one entry point through which the show drives the music player and
// its output: PlayerCommand with a command number 0..10 and its arguments.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/irq_handler.h"
#include "player/state.h"

namespace sound {

enum class Command : uint8_t {
  InitDevice = 1,
  StartPlayback = 2,
  StopPlayback = 3,
  PollOutput = 4,
  GetPosition = 5,
  LoadModule = 7,
  JumpToOrder = 8,
  SetAmplification = 10,
};
inline constexpr uint8_t CommandCount = 11;

// The values of deviceKind.
enum SoundDevice : uint8_t {
  SoundBlaster = player::deviceSoundBlaster,
  GravisUltrasound = player::deviceGravisUltrasound,
  SoundBlasterPro = player::deviceSoundBlasterPro,
};
// deviceByte: bits 0..5 the device kind, bit 7 asks for stereo.
inline constexpr uint8_t DeviceKindMask = 0x3F;
inline constexpr uint8_t DeviceStereo = 0x80;

// Each command reads only its own arguments.
struct CommandArguments {
  uint8_t deviceByte = SoundBlaster;  // InitDevice
  uint8_t rateIndex = 6;              // InitDevice: index into RateTable
  uint8_t irq = 7;                    // InitDevice
  uint16_t port = 0x220;              // InitDevice
  std::span<uint8_t> moduleImage;     // LoadModule: the whole ModuleImage buffer
  uint8_t order = 0;                  // JumpToOrder
  uint8_t amplification = 48;         // SetAmplification
};

// Why InitDevice failed, so the loader can say it.
enum class Failure : uint8_t { None, OutOfMemory, NoAnswer };

struct CommandResult {
  bool success = true;
  uint32_t value = 0;  // GetPosition
  Failure failure = Failure::None;
};

// Numbers above 10, and 0, 6 and 9, do nothing and report success.
CommandResult PlayerCommand(uint8_t number, const CommandArguments& arguments = {});
inline CommandResult PlayerCommand(Command command, const CommandArguments& arguments = {}) {
  return PlayerCommand(static_cast<uint8_t>(command), arguments);
}

struct CommandState {
  // The player that the commands drive.
  player::Player musicPlayer;
  // Set by InitDevice.
  uint16_t soundPort = 0x210;
  uint8_t soundIrq = 7;
  platform::IrqHandler irqRoutine = nullptr;
  // What the card's interrupt pointed at before StartPlayback took it over.
  platform::IrqHandler savedIrqHandler = nullptr;
  uint32_t savedRealModeVector = 0;
};
extern CommandState commandState;

// Puts the player and the sound output back to their state at program start.
void resetSoundState();
// A copy of the player's and the sound output's whole state, for a jump in
// the show.
struct SoundSnapshot;
std::shared_ptr<const SoundSnapshot> saveSoundState();
void restoreSoundState(const SoundSnapshot& snapshot);

}  // namespace sound
