#pragma once
// The rotozoom, the four map-driven layers and the plane rotation.

#include <cstdint>

namespace effects {

// A point of the rotations; rotateZ (here) and rotateX, rotateY (gear.h).
struct Point {
  int32_t x, y, z;
};

// The parameters of the rotozoom, the map layers and the plane rotation,
// with their values at program start.
struct RotozoomState {
  // The angle that rotateZ uses; the rotozoom's frame routines set it from
  // rotoAngle, the gear from gearSpin.
  uint8_t rotationZ = 0;
  uint8_t rotoAngle = 0;
  uint8_t rotoZoomPhase = 0;
  uint8_t rotoZoomShift = 0;   // 4, 5 or 6
  uint8_t rotoValueShift = 0;  // 0, 4, 5 or 6
  // Offset added to the texture's U coordinate; the rotozoom uses only its
  // low byte, and its final value is what the program prints at exit.
  uint32_t rotoOffsetU = 0;
  uint8_t rotoWaveIndex = 0;
  // Map shifts, added to the map coordinates.
  uint8_t mapShiftU = 0;
  uint8_t mapShiftV = 0;
};
extern RotozoomState rotozoomState;

// X' = (X * C - Y * S) >> 11, Y' = (X * S + Y * C) >> 11 at rotationZ.
Point rotateZ(Point p);

inline constexpr int TextureBytes = 65'536;
inline constexpr int UvPlaneBytes = 16'000;

// The three corners and the 8.8 steps of one rotozoom frame.
struct RotozoomGeometry {
  int32_t size;
  Point p0, p1, p2;
  uint16_t du, dv, eu, ev;  // 8.8, two's complement
  uint8_t startU, startV;   // integer bytes of the first row's start
};
// What drawRotozoom computes before its first row, from the parameters.
RotozoomGeometry rotozoomGeometry();

// Adds the turned and zoomed texture (256 x 256) into drawLayer.
void drawRotozoom(const uint8_t* texture);

// The map layers, each adding into drawLayer through UvMap (resource 9).
void addMapLayerShear();  // resource 13, row skew, minus S
void addMapLayerSoft();   // resource 15
void addMapLayerShade();  // the 64 KB from resource 14, minus S
void addMapLayerWarp();   // resource 13, both coordinates from U

}  // namespace effects
