// Fuzz target: any bytes as a module file, prepared as tuvrik-s3m prepares
// one and played through the sound driver's commands on the Sound Blasters
// and the Gravis Ultrasound of the emulated machine (module_fuzz_play.h).

#include <cstddef>
#include <cstdint>

#include "module_fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  module_fuzz::playOnCards({data, size});
  return 0;
}
