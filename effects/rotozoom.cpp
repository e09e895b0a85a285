#include "effects/rotozoom.h"

#include "data/pack_layout.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "effects/tables.h"

namespace effects {

RotozoomState rotozoomState;

Point rotateZ(Point p) {
  const int32_t c = CosineTable[rotozoomState.rotationZ];
  const int32_t s = SineTable[rotozoomState.rotationZ];
  return {(p.x * c - p.y * s) >> 11, (p.x * s + p.y * c) >> 11, p.z};
}

RotozoomGeometry rotozoomGeometry() {
  RotozoomGeometry g;
  g.size = ((SineTable[rotozoomState.rotoZoomPhase] + 2048) >> rotozoomState.rotoZoomShift) + 50;
  const int32_t s = g.size;
  g.p0 = rotateZ({s, 30 - s, 0});
  g.p1 = rotateZ({-s, 30 - s, 0});
  g.p2 = rotateZ({s, 30 + s, 0});
  g.du = static_cast<uint16_t>(((g.p0.x - g.p1.x) * 256) / 160);
  g.dv = static_cast<uint16_t>(((g.p0.y - g.p1.y) * 256) / 160);
  g.eu = static_cast<uint16_t>(((g.p2.x - g.p0.x) * 256) / 120);
  g.ev = static_cast<uint16_t>(((g.p2.y - g.p0.y) * 256) / 120);
  g.startU = static_cast<uint8_t>(g.p1.x + 0x80 + static_cast<uint8_t>(rotozoomState.rotoOffsetU));
  g.startV = static_cast<uint8_t>(g.p1.y + 0x80 + WaveTable[rotozoomState.rotoWaveIndex]);
  return g;
}

namespace {

// min(63, cell + t). With both held to 63 first the sum fits in a byte, so
// the compiler keeps the whole pass in byte lanes.
inline uint8_t clampAdd(uint8_t cell, uint8_t t) {
  const uint8_t sum = static_cast<uint8_t>((cell < 63 ? cell : 63) + (t < 63 ? t : 63));
  return sum < 63 ? sum : 63;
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

// A texel's index from its coordinate bytes: row v, column u.
inline uint16_t texelIndex(uint8_t u, uint8_t v) {
  return static_cast<uint16_t>(v << 8 | u);
}

// The passes over one row of drawLayer share two small scratch rows: the
// texel index of every cell, then the texel itself. Working out the indices
// and adding the texels are lane arithmetic that the compiler vectorises;
// only the fetch in between goes one cell at a time.
struct RowScratch {
  alignas(16) uint16_t index[LayerWidth];
  alignas(16) uint8_t texel[LayerWidth];
};

}  // namespace

void drawRotozoom(const uint8_t* texture) {
  if (!texture) return;  // no pack loaded
  const RotozoomGeometry g = rotozoomGeometry();
  const uint8_t shift = rotozoomState.rotoValueShift;
  // u and v in 8.8: integer byte high, fraction low; a 16-bit add is the
  // add with carry of the fraction and the integer byte. Column c of a row
  // lies c steps from the row's start, so its offsets are the same in every
  // row.
  alignas(16) uint16_t stepsU[LayerWidth], stepsV[LayerWidth];
  for (int c = 0; c < LayerWidth; ++c) {
    stepsU[c] = static_cast<uint16_t>(c * g.du);
    stepsV[c] = static_cast<uint16_t>(c * g.dv);
  }
  RowScratch row;
  uint16_t rowU = static_cast<uint16_t>(g.startU << 8);
  uint16_t rowV = static_cast<uint16_t>(g.startV << 8);
  uint8_t* cell = layerState.drawLayer;
  for (int r = 0; r < LayerHeight; ++r) {
    // Each row walks from its start's bytes with both fractions 0; the row
    // start itself keeps its fractions.
    const uint16_t u0 = static_cast<uint16_t>(rowU & 0xFF00u);
    const uint16_t v0 = static_cast<uint16_t>(rowV & 0xFF00u);
    for (int c = 0; c < LayerWidth; ++c) {
      const uint16_t u = static_cast<uint16_t>(u0 + stepsU[c]);
      const uint16_t v = static_cast<uint16_t>(v0 + stepsV[c]);
      row.index[c] = static_cast<uint16_t>((v & 0xFF00u) | (u >> 8));
    }
    // The shift goes with the fetch: byte lanes have no shift of their own.
    for (int c = 0; c < LayerWidth; ++c)
      row.texel[c] = static_cast<uint8_t>(texture[row.index[c]] >> shift);
    for (int c = 0; c < LayerWidth; ++c) cell[c] = clampAdd(cell[c], row.texel[c]);
    cell += LayerWidth;
    rowU = static_cast<uint16_t>(rowU + g.eu);
    rowV = static_cast<uint16_t>(rowV + g.ev);
  }
}

namespace {

// One map layer. The planes are stored in the reverse of cell order: cell i
// takes entry 15,999 - i, so row r's cells take the 160 entries from
// 15,840 - 160r up, last cell first. `indexAt`(j, r) gives the texel index
// of entry j in row r, `amountAt`(texel, shade) what the cell gets; the
// fetch also turns the row's entries of the shade plane round into cell
// order for the layers that are Shaded. Shifts are read once per call: the
// tick can only land between frames on this machine, so reading them per
// cell would see the same values.
template <bool Shaded, typename IndexAt, typename AmountAt>
void addMapLayer(const uint8_t* texture, const uint8_t* planeS, IndexAt indexAt,
                 AmountAt amountAt) {
  RowScratch row;
  alignas(16) uint8_t shade[LayerWidth] = {};
  uint8_t* cell = layerState.drawLayer;
  for (int r = 0; r < LayerHeight; ++r, cell += LayerWidth) {
    const int first = UvPlaneBytes - LayerWidth * (r + 1);
    for (int q = 0; q < LayerWidth; ++q) row.index[q] = indexAt(first + q, r);
    const int last = first + LayerWidth - 1;
    for (int c = 0; c < LayerWidth; ++c) {
      row.texel[c] = texture[row.index[LayerWidth - 1 - c]];
      if constexpr (Shaded) shade[c] = planeS[last - c];
    }
    for (int c = 0; c < LayerWidth; ++c)
      cell[c] = clampAdd(cell[c], amountAt(row.texel[c], shade[c]));
  }
}

// The two layers that double both coordinates and take the shade away from
// the texel: the shear, whose U takes the row as well, and the shade.
template <bool RowTerm, int ValueShift>
void addDoubledShadedLayer(const uint8_t* texture) {
  const uint8_t* map = resourceState.packResource[9];
  if (!map || !texture) return;
  const uint8_t* planeU = map;
  const uint8_t* planeV = map + UvPlaneBytes;
  const uint8_t* planeS = map + 2 * UvPlaneBytes;
  const uint8_t shiftU = rotozoomState.mapShiftU, shiftV = rotozoomState.mapShiftV;
  addMapLayer<true>(
      texture, planeS,
      [=](int j, int r) {
        // The row term goes into a private copy of the shift.
        const uint8_t rowShiftU = static_cast<uint8_t>(shiftU + (RowTerm ? r : 0));
        return texelIndex(static_cast<uint8_t>((planeU[j] + rowShiftU) << 1),
                          static_cast<uint8_t>((planeV[j] + shiftV) << 1));
      },
      [](uint8_t texel, uint8_t shade) {
        return minusShade(static_cast<uint8_t>(texel >> ValueShift), shade);
      });
}

}  // namespace

void addMapLayerShear() {
  addDoubledShadedLayer<true, 3>(resourceState.packResource[13]);
}

void addMapLayerSoft() {
  const uint8_t* map = resourceState.packResource[9];
  const uint8_t* texture = resourceState.packResource[15];
  if (!map || !texture) return;
  const uint8_t* planeU = map;
  const uint8_t* planeV = map + UvPlaneBytes;
  const uint8_t shiftU = rotozoomState.mapShiftU, shiftV = rotozoomState.mapShiftV;
  addMapLayer<false>(
      texture, nullptr,
      [=](int j, int) {
        return texelIndex(static_cast<uint8_t>(planeU[j] + shiftU),
                          static_cast<uint8_t>(planeV[j] + shiftV));
      },
      [](uint8_t texel, uint8_t) { return static_cast<uint8_t>(texel >> 6); });
}

void addMapLayerShade() {
  // A window of 65,536 bytes that runs on from resource 14 into resource 15.
  addDoubledShadedLayer<false, 5>(resourceState.packResource[14]);
}

void addMapLayerWarp() {
  const uint8_t* map = resourceState.packResource[9];
  const uint8_t* texture = resourceState.packResource[13];
  if (!map || !texture) return;
  const uint8_t* planeU = map;
  const uint8_t* planeS = map + 2 * UvPlaneBytes;
  const uint8_t shiftU = rotozoomState.mapShiftU, shiftV = rotozoomState.mapShiftV;
  // The shade plane moves the first coordinate here; the cells get no shade.
  addMapLayer<false>(
      texture, nullptr,
      [=](int j, int) {
        return texelIndex(static_cast<uint8_t>(planeU[j] + shiftU + planeS[j]),
                          static_cast<uint8_t>(planeU[j] + shiftV));
      },
      [](uint8_t texel, uint8_t) { return static_cast<uint8_t>(texel >> 4); });
}

}  // namespace effects
