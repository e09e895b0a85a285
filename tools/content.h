#pragma once
// The show's pictures, made here from code: each function renders one
// resource's content, deterministically.

#include <cstdint>
#include <vector>

#include "tools/pack_format.h"

namespace tools {

// 16,000 cell indices: each cell shows, next frame, the cell it names.
// The main map zooms gently in and turns; the spare one turns the other way.
std::vector<uint16_t> displacementMap(bool spare);
// U, V and shade planes of a tunnel, 16,000 bytes each, in reverse cell order.
std::vector<uint8_t> uvMap();

// 256x256 tiling textures.
std::vector<uint8_t> texturePipes();   // resource 2
std::vector<uint8_t> textureMarble();  // resource 13
std::vector<uint8_t> textureClouds();  // resource 15

// 320x200 pictures in levels 0..15.
Levels pictureLogo();       // resource 3
Levels pictureScene();      // resource 4
Levels pictureLandscape();  // resource 5
Levels pictureMask();       // resource 6
// Four phases of a turning, strobe-lit wheel: resources 16..19.
Levels pictureWheel(int phase);

// 78x48 animations, frame by frame.
std::vector<Levels> animationWater();   // resource 7
std::vector<Levels> animationKnot();    // resource 10
std::vector<Levels> animationBlobs();   // resource 11
std::vector<Levels> animationRunner();  // resource 12
std::vector<Levels> animationSpokes();  // resource 14

// 144 images of 160x100: a looping flight over hills.
std::vector<Levels> flightSequence();

}  // namespace tools
