#pragma once
// Where the effects find their data: the 20 resources of the pack and the
// work tables that the loader allocates from the extender and then
// has filled by the builders below.

#include <cstdint>

namespace effects {

inline constexpr int ResourceCount = 20;
inline constexpr uint32_t BlendCubeBytes = 262'144;    // 64 x 64 x 64
inline constexpr uint32_t NoiseFramesBytes = 320'000;  // five frames of 320 x 200
inline constexpr uint32_t TextTextureBytes = 65'536;   // 256 x 256

// Where the pack and the work tables lie; all unset at program start.
struct ResourceState {
  // Address of each resource of the pack in memory; set by the loader.
  uint8_t* packResource[ResourceCount]{};
  // The first byte after the pack in memory (the pack starts at
  // packResource[0]); set by the loader.
  const uint8_t* packEnd = nullptr;
  // Work tables in extended memory, allocated by the loader.
  uint8_t* BlendCube = nullptr;
  uint8_t* noiseFrames = nullptr;
  uint8_t* textTexture = nullptr;
  // Row y of overlayImage starts at OverlayRows[y]; static data, filled by the loader.
  uint8_t* OverlayRows[200]{};
};
extern ResourceState resourceState;
// How many bytes of the pack lie from `at` to its end; 0 when `at` is not
// inside the pack. The routines that follow offsets held in the pack bound
// their reads with it, so a damaged pack cannot make them read outside it.
uint32_t packBytesFrom(const uint8_t* at);

// The builders the loader and the start-up call, in the order of start-up.
void buildBlendCube();       // fills BlendCube
void generateNoiseFrames();  // fills noiseFrames
void buildLerp4Table();      // fills Lerp4Table
void fillOverlayRows();      // fills OverlayRows
void uploadPalette();        // all of ShowPalette to the DAC
void clearImageBuffers();    // the five shared image buffers to 0

}  // namespace effects
