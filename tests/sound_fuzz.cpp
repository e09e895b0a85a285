// Fuzz target: any bytes as a module, played through the player and mixer.

#include <cstddef>
#include <cstdint>

#include "sound_fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_fuzz::playModuleBytes({data, size});
  return 0;
}
