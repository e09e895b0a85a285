// Fuzz target: any bytes as patches to the resource pack, through the
// loader's checks, the decoders and every frame routine (pack_fuzz_run.h).

#include <cstddef>
#include <cstdint>

#include "pack_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pack_fuzz::runPack({data, size});
  return 0;
}
