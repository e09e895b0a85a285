#pragma once
// A test machine with a synthetic pack and the work tables, as the loader
// would leave them: the pack zero-filled (tests write their own resources
// into it), BlendCube and Lerp4Table built, the noise generated, textTexture
// cleared, OverlayRows filled.

#include <cstring>
#include <string>

#include "data/pack_layout.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "platform/extender.h"
#include "test_machine.h"

namespace testing_support {

struct ShowFixture {
  ShowFixture() {
    t.console.keys = "Q";  // the sound card question: no sound
    pack = platform::allocHigh(data::PackBytes);
    std::memset(pack, 0, data::PackBytes);
    for (int i = 0; i < data::ResourceCount; ++i) {
      effects::resourceState.packResource[i] = pack + data::ResourceOffsets[i];
    }
    effects::resourceState.packEnd = pack + data::PackBytes;
    effects::resourceState.BlendCube = platform::allocHigh(effects::BlendCubeBytes);
    effects::buildBlendCube();
    effects::resourceState.noiseFrames = platform::allocHigh(effects::NoiseFramesBytes);
    effects::generateNoiseFrames();
    effects::fillOverlayRows();
    effects::resourceState.textTexture = platform::allocHigh(effects::TextTextureBytes);
    std::memset(effects::resourceState.textTexture, 0, effects::TextTextureBytes);
    effects::buildLerp4Table();
    effects::clearImageBuffers();
  }
  uint8_t* resource(int i) { return effects::resourceState.packResource[i]; }
  // The eight digits the program printed at exit.
  std::string printedDigits() {
    const uint8_t* text = t.machine.vga.textMemory();
    std::string digits;
    for (int cell = 4; cell <= 11; ++cell) digits += static_cast<char>(text[2 * cell]);
    return digits;
  }

  TestMachine t{showFiles()};
  uint8_t* pack = nullptr;
};

}  // namespace testing_support
