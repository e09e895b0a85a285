// Fuzz target: any bytes as a module, played through the player and mixer
// as they are and after tuvrik-s3m's module preparation.

#include <cstddef>
#include <cstdint>

#include "sound_fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_fuzz::playModuleBytes({data, size});
  sound_fuzz::playPreparedBytes({data, size});
  return 0;
}
