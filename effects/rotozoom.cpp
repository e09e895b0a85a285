#include "effects/rotozoom.h"

#include "data/pack_layout.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "effects/tables.h"

namespace effects {

uint8_t rotationZ = 0;
uint8_t rotoAngle = 0;
uint8_t rotoZoomPhase = 0;
uint8_t rotoZoomShift = 0;
uint8_t rotoValueShift = 0;
uint32_t rotoOffsetU = 0;
uint8_t rotoWaveIndex = 0;
uint8_t mapShiftU = 0;
uint8_t mapShiftV = 0;

Point rotateZ(Point p) {
  const int32_t c = CosineTable[rotationZ];
  const int32_t s = SineTable[rotationZ];
  return {(p.x * c - p.y * s) >> 11, (p.x * s + p.y * c) >> 11, p.z};
}

RotozoomGeometry rotozoomGeometry() {
  RotozoomGeometry g;
  g.size = ((SineTable[rotoZoomPhase] + 2048) >> rotoZoomShift) + 50;
  const int32_t s = g.size;
  g.p0 = rotateZ({s, 30 - s, 0});
  g.p1 = rotateZ({-s, 30 - s, 0});
  g.p2 = rotateZ({s, 30 + s, 0});
  g.du = static_cast<uint16_t>(((g.p0.x - g.p1.x) * 256) / 160);
  g.dv = static_cast<uint16_t>(((g.p0.y - g.p1.y) * 256) / 160);
  g.eu = static_cast<uint16_t>(((g.p2.x - g.p0.x) * 256) / 120);
  g.ev = static_cast<uint16_t>(((g.p2.y - g.p0.y) * 256) / 120);
  g.startU = static_cast<uint8_t>(g.p1.x + 0x80 + static_cast<uint8_t>(rotoOffsetU));
  g.startV = static_cast<uint8_t>(g.p1.y + 0x80 + WaveTable[rotoWaveIndex]);
  return g;
}

void drawRotozoom(const uint8_t* texture) {
  if (!texture) return;  // no pack loaded
  const RotozoomGeometry g = rotozoomGeometry();
  const uint8_t shift = rotoValueShift;
  // u and v in 8.8: integer byte high, fraction low; a 16-bit add is the
  // add with carry of the fraction and the integer byte.
  uint16_t rowU = static_cast<uint16_t>(g.startU << 8);
  uint16_t rowV = static_cast<uint16_t>(g.startV << 8);
  uint8_t* cell = drawLayer;
  for (int r = 0; r < LayerHeight; ++r) {
    // Each row walks from its start's bytes with both fractions 0; the row
    // start itself keeps its fractions.
    uint16_t u = static_cast<uint16_t>(rowU & 0xFF00u);
    uint16_t v = static_cast<uint16_t>(rowV & 0xFF00u);
    for (int c = 0; c < LayerWidth; ++c) {
      const uint32_t t = texture[(v & 0xFF00u) | (u >> 8)] >> shift;
      const uint32_t sum = cell[c] + t;
      cell[c] = static_cast<uint8_t>(sum < 63 ? sum : 63);
      u = static_cast<uint16_t>(u + g.du);
      v = static_cast<uint16_t>(v + g.dv);
    }
    cell += LayerWidth;
    rowU = static_cast<uint16_t>(rowU + g.eu);
    rowV = static_cast<uint16_t>(rowV + g.ev);
  }
}

namespace {

// The planes are stored in the reverse of cell order: cell i takes entry
// 15,999 - i. Shifts are read once per call: the tick can only land between
// frames on this machine, so reading them per cell would see the same values.
inline uint8_t clampAdd(uint8_t cell, uint8_t t) {
  const uint32_t sum = static_cast<uint32_t>(cell) + t;
  return static_cast<uint8_t>(sum < 63 ? sum : 63);
}

// The rotozoom's textures and the map layers are whole windows at fixed
// places of the pack: the loader keeps all of the pack's bytes, so each window
// lies inside it whatever the pack holds.
static_assert(data::resourceBytes(9) >= 3 * UvPlaneBytes);
static_assert(data::ResourceOffsets[2] + TextureBytes <= data::PackBytes);
static_assert(data::ResourceOffsets[13] + TextureBytes <= data::PackBytes);
static_assert(data::ResourceOffsets[14] + TextureBytes <= data::PackBytes);
static_assert(data::ResourceOffsets[15] + TextureBytes <= data::PackBytes);

// (texel >> n) - S as an 8-bit difference; 0 if its top bit is set.
inline uint8_t minusShade(uint8_t value, uint8_t shade) {
  const uint8_t d = static_cast<uint8_t>(value - shade);
  return (d & 0x80) ? 0 : d;
}

}  // namespace

void addMapLayerShear() {
  const uint8_t* map = packResource[9];
  const uint8_t* texture = packResource[13];
  if (!map || !texture) return;
  const uint8_t* planeU = map + UvPlaneBytes - 1;
  const uint8_t* planeV = map + 2 * UvPlaneBytes - 1;
  const uint8_t* planeS = map + 3 * UvPlaneBytes - 1;
  const uint8_t shiftV = mapShiftV;
  uint8_t shiftU = mapShiftU;  // private copy that takes the row term
  int i = 0;
  for (int r = 0; r < LayerHeight; ++r, ++shiftU) {
    for (int c = 0; c < LayerWidth; ++c, ++i) {
      const uint8_t u = static_cast<uint8_t>((planeU[-i] + shiftU) << 1);
      const uint8_t v = static_cast<uint8_t>((planeV[-i] + shiftV) << 1);
      const uint8_t t = minusShade(static_cast<uint8_t>(texture[(v << 8) | u] >> 3), planeS[-i]);
      drawLayer[i] = clampAdd(drawLayer[i], t);
    }
  }
}

void addMapLayerSoft() {
  const uint8_t* map = packResource[9];
  const uint8_t* texture = packResource[15];
  if (!map || !texture) return;
  const uint8_t* planeU = map + UvPlaneBytes - 1;
  const uint8_t* planeV = map + 2 * UvPlaneBytes - 1;
  const uint8_t shiftU = mapShiftU, shiftV = mapShiftV;
  for (int i = 0; i < LayerCells; ++i) {
    const uint8_t u = static_cast<uint8_t>(planeU[-i] + shiftU);
    const uint8_t v = static_cast<uint8_t>(planeV[-i] + shiftV);
    drawLayer[i] = clampAdd(drawLayer[i], static_cast<uint8_t>(texture[(v << 8) | u] >> 6));
  }
}

void addMapLayerShade() {
  const uint8_t* map = packResource[9];
  const uint8_t* texture = packResource[14];  // a window running on into resource 15
  if (!map || !texture) return;
  const uint8_t* planeU = map + UvPlaneBytes - 1;
  const uint8_t* planeV = map + 2 * UvPlaneBytes - 1;
  const uint8_t* planeS = map + 3 * UvPlaneBytes - 1;
  const uint8_t shiftU = mapShiftU, shiftV = mapShiftV;
  for (int i = 0; i < LayerCells; ++i) {
    const uint8_t u = static_cast<uint8_t>((planeU[-i] + shiftU) << 1);
    const uint8_t v = static_cast<uint8_t>((planeV[-i] + shiftV) << 1);
    const uint8_t t = minusShade(static_cast<uint8_t>(texture[(v << 8) | u] >> 5), planeS[-i]);
    drawLayer[i] = clampAdd(drawLayer[i], t);
  }
}

void addMapLayerWarp() {
  const uint8_t* map = packResource[9];
  const uint8_t* texture = packResource[13];
  if (!map || !texture) return;
  const uint8_t* planeU = map + UvPlaneBytes - 1;
  const uint8_t* planeS = map + 3 * UvPlaneBytes - 1;
  const uint8_t shiftU = mapShiftU, shiftV = mapShiftV;
  for (int i = 0; i < LayerCells; ++i) {
    const uint8_t u = static_cast<uint8_t>(planeU[-i] + shiftU + planeS[-i]);
    const uint8_t v = static_cast<uint8_t>(planeU[-i] + shiftV);
    drawLayer[i] = clampAdd(drawLayer[i], static_cast<uint8_t>(texture[(v << 8) | u] >> 4));
  }
}

}  // namespace effects
