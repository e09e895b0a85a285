#include "show/loader.h"

#include <cstring>

#include "data/pack_layout.h"
#include "effects/resources.h"
#include "platform/extender.h"
#include "show/program.h"
#include "show/sound_setup.h"
#include "sound/commands.h"

namespace show {

namespace {

uint8_t* allocOrFail(uint32_t bytes) {
  uint8_t* block = platform::allocHigh(bytes);
  if (!block) outOfMemory();
  return block;
}

// A file the show cannot do without is missing or too short: say which, and
// where it was looked for, and end before graphics mode.
[[noreturn]] void missingFile(const char* message) {
  platform::printDosErrorString(message);
  exitToDos(1);
}

}  // namespace

uint8_t* ModuleImage = nullptr;
SoundSetup soundSetup;

void outOfMemory() {
  platform::printDosErrorString("Not enough memory !\r\n\r\n$");
  exitToDos(1);
}

void loadResourcePack() {
  if (!platform::openFile(data::PackFileName)) {
    missingFile(
        "Cannot open brazmol.dat: it was looked for in the current directory, beside the "
        "program and in its data folder.\r\n$");
  }
  const int64_t size = platform::fileSize();
  // The program's offsets reach to the end of the last resource: a shorter
  // pack would leave resources unread.
  if (size < data::PackBytes) {
    platform::closeFile();
    missingFile("brazmol.dat is too short: the show needs all of its 1,105,917 bytes.\r\n$");
  }
  const uint32_t bytes = size > UINT32_MAX - 16 ? UINT32_MAX - 16 : static_cast<uint32_t>(size);
  uint8_t* pack = allocOrFail(bytes);
  platform::readFile(pack, bytes);
  platform::closeFile();
  for (int i = 0; i < data::ResourceCount; ++i) {
    effects::packResource[i] = pack + data::ResourceOffsets[i];
  }

  effects::BlendCube = allocOrFail(effects::BlendCubeBytes);
  effects::buildBlendCube();
  effects::noiseFrames = allocOrFail(effects::NoiseFramesBytes);
  effects::generateNoiseFrames();
  effects::fillOverlayRows();
  effects::textTexture = allocOrFail(effects::TextTextureBytes);
  std::memset(effects::textTexture, 0, effects::TextTextureBytes);
}

void loadMusic() {
  platform::printDosString(" Loading module...\r\n$");
  ModuleImage = allocOrFail(ModuleImageBytes);
  if (!platform::openFile(data::ProgramFileName)) {
    missingFile("Cannot open the program's own file, which holds the music.\r\n$");
  }
  // The module is the last part of the file, found by its length.
  if (platform::seekFile(2, -static_cast<int32_t>(data::ModuleBytes)) < 0) {
    platform::closeFile();
    missingFile("The program's file is too short to hold the music module.\r\n$");
  }
  const int64_t size = platform::fileSize();
  // The read stops at the end of the file; the count never exceeds the buffer.
  const uint32_t count = size < ModuleImageBytes ? static_cast<uint32_t>(size) : ModuleImageBytes;
  platform::readFile(ModuleImage, count);
  platform::closeFile();
  platform::printDosString(" Initializing player...\r\n$");
  if (!soundSetup.enabled) return;
  sound::CommandArguments arguments;
  arguments.deviceByte = soundSetup.deviceByte;
  arguments.rateIndex = soundSetup.rateIndex;
  arguments.irq = soundSetup.irq;
  arguments.port = soundSetup.port;
  const sound::CommandResult init = sound::PlayerCommand(sound::Command::InitDevice, arguments);
  if (init.failure == sound::Failure::OutOfMemory) outOfMemory();
  if (!init.success) {
    platform::printDosErrorString("The sound card does not answer where it was said to be.\r\n$");
    exitToDos(1);
  }
  arguments.moduleImage = {ModuleImage, ModuleImageBytes};
  if (!sound::PlayerCommand(sound::Command::LoadModule, arguments).success) {
    platform::printDosErrorString("The music module cannot be played.\r\n$");
    exitToDos(1);
  }
}

}  // namespace show
