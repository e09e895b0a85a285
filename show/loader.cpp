#include "show/loader.h"

#include <cstring>
#include <string>

#include "data/pack_layout.h"
#include "effects/images.h"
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

// A file the show cannot do without is missing, too short or not what the
// show expects: say which, and end before graphics mode.
[[noreturn]] void missingFile(const char* message) {
  platform::printDosErrorString(message);
  exitToDos(1);
}

// Bytes past the pack's end that a pack file may carry (padding, a signature
// added by an archiver): the resources lie at fixed offsets from its start,
// so they are never read. A file longer than that is some other file.
constexpr int64_t PackSlackBytes = 65'536;

// The offsets the pack holds itself are checked once here, so that a damaged
// pack is refused by name before the show starts; the decoders still bound
// every read by the pack's end.
void checkPackOffsets() {
  for (int resource : data::AnimationResources) {
    if (!effects::animationFitsIn(effects::resourceState.packResource[resource],
                                  data::resourceBytes(resource))) {
      const std::string message = "brazmol.dat is damaged: animation resource " +
                                  std::to_string(resource) +
                                  " has a frame count or frame offsets that do not fit it.\r\n$";
      missingFile(message.c_str());
    }
  }
}

}  // namespace

LoaderState loaderState;

void outOfMemory() {
  platform::printDosErrorString("Not enough memory !\r\n\r\n$");
  exitToDos(1);
}

void loadResourcePack() {
  if (!platform::openFile(data::PackFileName)) {
    // DOS refuses to open a directory (or a file it may not read) as a file.
    if (platform::extendedError() == platform::DosAccessDenied) {
      missingFile(
          "brazmol.dat is not the show's pack: it is a directory, or a file that cannot be "
          "read.\r\n$");
    }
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
  if (size - data::PackBytes > PackSlackBytes) {
    platform::closeFile();
    missingFile(
        "brazmol.dat is not the show's pack: it is far longer than the pack's 1,105,917 "
        "bytes.\r\n$");
  }
  // Only the pack's own bytes are kept, whatever the file's length.
  uint8_t* pack = allocOrFail(data::PackBytes);
  const int64_t read = platform::readFile(pack, data::PackBytes);
  platform::closeFile();
  if (read != data::PackBytes) missingFile("brazmol.dat could not be read whole.\r\n$");
  for (int i = 0; i < data::ResourceCount; ++i) {
    effects::resourceState.packResource[i] = pack + data::ResourceOffsets[i];
  }
  effects::resourceState.packEnd = pack + data::PackBytes;
  checkPackOffsets();

  effects::resourceState.BlendCube = allocOrFail(effects::BlendCubeBytes);
  effects::buildBlendCube();
  effects::resourceState.noiseFrames = allocOrFail(effects::NoiseFramesBytes);
  effects::generateNoiseFrames();
  effects::fillOverlayRows();
  effects::resourceState.textTexture = allocOrFail(effects::TextTextureBytes);
  std::memset(effects::resourceState.textTexture, 0, effects::TextTextureBytes);
}

void loadMusic() {
  platform::printDosString(" Loading module...\r\n$");
  loaderState.ModuleImage = allocOrFail(ModuleImageBytes);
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
  platform::readFile(loaderState.ModuleImage, count);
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
  arguments.moduleImage = {loaderState.ModuleImage, ModuleImageBytes};
  if (!sound::PlayerCommand(sound::Command::LoadModule, arguments).success) {
    platform::printDosErrorString("The music module cannot be played.\r\n$");
    exitToDos(1);
  }
}

}  // namespace show
