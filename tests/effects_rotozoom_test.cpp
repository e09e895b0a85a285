// The trigonometric tables, the rotozoom and the map layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "effects/layers.h"
#include "effects/rotozoom.h"
#include "effects/tables.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// There are 256 steps per turn; sine and cosine are scaled by 2048 and rounded, so sin at an
// eighth of a turn, 0.7071, gives 1448, and WaveTable is 127 times the absolute sine, zero at
// indices 0 and 128 and at its peak at 64 and 192.
TEST(TrigTables, RoundedSineCosineAndRectifiedWave) {
  for (int i = 0; i < 256; ++i) {
    const double angle = 2 * M_PI * i / 256;
    EXPECT_EQ(SineTable[i], std::lround(2048 * std::sin(angle))) << i;
    EXPECT_EQ(CosineTable[i], std::lround(2048 * std::cos(angle))) << i;
    EXPECT_EQ(WaveTable[i], std::lround(127 * std::fabs(std::sin(angle)))) << i;
  }
  EXPECT_EQ(SineTable[64], 2048);
  EXPECT_EQ(SineTable[192], -2048);
  EXPECT_EQ(CosineTable[0], 2048);
  EXPECT_EQ(CosineTable[128], -2048);
  EXPECT_EQ(SineTable[32], 1448);
  EXPECT_EQ(WaveTable[0], 0);
  EXPECT_EQ(WaveTable[128], 0);
  EXPECT_EQ(WaveTable[64], 127);
  EXPECT_EQ(WaveTable[192], 127);
}

// The expected values follow x' = (x*C - y*S) >> 11 and y' = (x*S + y*C) >> 11, where the shift
// undoes the 2048 scale: at a quarter turn, x' = (0 - 3 * 2048) >> 11 = -3 and y' = (10 * 2048) >>
// 11 = 10.
TEST(RotateZ, ProductsShiftedArithmetically) {
  ShowFixture f;
  rotozoomState.rotationZ = 64;  // a quarter turn: C = 0, S = 2048
  Point p = rotateZ({10, 3, 7});
  EXPECT_EQ(p.x, -3);
  EXPECT_EQ(p.y, 10);
  EXPECT_EQ(p.z, 7);
  rotozoomState.rotationZ = 1;  // C = 2047, S = 50: -1 * 2047 >> 11 rounds toward minus infinity
  p = rotateZ({-1, 0, 0});
  EXPECT_EQ(p.x, -1);
  // -1 * 50 >> 11 also floors to -1 rather than truncating to 0.
  EXPECT_EQ(p.y, -1);
}

// The expected sizes all fit 50 + ((SineTable[phase] + 2048) >> shift): phase 64 gives 4096 >> 5 =
// 128, so 178, while phase 192 makes the sum 0, so every shift gives 50.
TEST(Rotozoom, SizeFollowsZoomPhaseAndShift) {
  ShowFixture f;
  rotozoomState.rotationZ = 0;
  rotozoomState.rotoZoomPhase = 64;
  rotozoomState.rotoZoomShift = 5;
  EXPECT_EQ(rotozoomGeometry().size, 178);
  rotozoomState.rotoZoomShift = 6;
  EXPECT_EQ(rotozoomGeometry().size, 114);
  rotozoomState.rotoZoomShift = 4;
  EXPECT_EQ(rotozoomGeometry().size, 306);
  rotozoomState.rotoZoomPhase = 192;
  for (const uint8_t shift : {uint8_t{4}, uint8_t{5}, uint8_t{6}}) {
    rotozoomState.rotoZoomShift = shift;
    EXPECT_EQ(rotozoomGeometry().size, 50);
  }
}

// At angle 0 with size 50, the corners sit at x = -50 and 50 and span y from -20 to 80; in 8.8 the
// column step is 100 * 256 / 160 = 160 and the row step is 25600 / 120 = 213, with no cross terms.
TEST(Rotozoom, CornersStepsAndStartAtAngleZero) {
  ShowFixture f;
  rotozoomState.rotationZ = 0;
  rotozoomState.rotoZoomPhase = 192;
  rotozoomState.rotoZoomShift = 5;
  rotozoomState.rotoOffsetU = 0x1234;  // only the low byte counts
  rotozoomState.rotoWaveIndex = 64;
  const RotozoomGeometry g = rotozoomGeometry();
  EXPECT_EQ(g.p1.x, -50);
  EXPECT_EQ(g.p1.y, -20);
  EXPECT_EQ(g.p0.x, 50);
  EXPECT_EQ(g.p0.y, -20);
  EXPECT_EQ(g.p2.x, 50);
  EXPECT_EQ(g.p2.y, 80);
  EXPECT_EQ(g.du, 160);
  EXPECT_EQ(g.dv, 0);
  EXPECT_EQ(g.eu, 0);
  EXPECT_EQ(g.ev, 213);
  // Each start is the matching coordinate of P1 plus 0x80 plus an offset: u = -50 + 0x80 = 0x4E
  // plus the offset's low byte 0x34, and v = -20 + 0x80 = 0x6C plus WaveTable[64] = 127.
  EXPECT_EQ(g.startU, static_cast<uint8_t>(0x4E + 0x34));
  EXPECT_EQ(g.startV, static_cast<uint8_t>(0x6C + 127));
}

TEST(Rotozoom, TurnedCornersGiveNegativeStepsTruncatedTowardZero) {
  ShowFixture f;
  rotozoomState.rotationZ = 128;  // half a turn
  rotozoomState.rotoZoomPhase = 192;
  rotozoomState.rotoZoomShift = 6;
  // Half a turn negates every corner, so the steps come out negative; the casts read the step
  // fields as signed 16-bit values.
  const RotozoomGeometry g = rotozoomGeometry();
  EXPECT_EQ(g.p1.x, 50);
  EXPECT_EQ(g.p1.y, 20);
  EXPECT_EQ(g.p0.x, -50);
  EXPECT_EQ(g.p2.y, -80);
  EXPECT_EQ(static_cast<int16_t>(g.du), -160);
  EXPECT_EQ(static_cast<int16_t>(g.ev), -213);  // -25600 / 120 = -213.3 -> -213
  // Here P1.x is 50, so startU is 50 + 0x80 with a zero offset.
  EXPECT_EQ(g.startU, 50 + 0x80);
}

// A texture whose texel tells its coordinates: (u >> 2) or (v >> 2).
void fillTexture(uint8_t* texture, bool byU) {
  // Every value fits 0..63 and tells which texture column or row was read.
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) texture[v * 256 + u] = static_cast<uint8_t>((byU ? u : v) >> 2);
  }
}

TEST(Rotozoom, WalksColumnsAndRowsIn8Dot8) {
  ShowFixture f;
  std::vector<uint8_t> texture(65536);
  fillTexture(texture.data(), true);
  rotozoomState.rotationZ = 0;
  rotozoomState.rotoZoomPhase = 192;
  rotozoomState.rotoZoomShift = 5;
  rotozoomState.rotoValueShift = 0;
  rotozoomState.rotoOffsetU = 0;
  rotozoomState.rotoWaveIndex = 0;
  drawRotozoom(texture.data());
  for (int c = 0; c < 160; ++c) {
    // The u step of 160 advances 160 / 256 of a texel per column, so column 10 reads u = 0x4E +
    // (1600 >> 8) = 84 and shows 84 >> 2 = 21.
    const int u = (0x4E + ((c * 160) >> 8)) & 255;
    ASSERT_EQ(layerState.drawLayer[c], u >> 2) << "column " << c;
    ASSERT_EQ(layerState.drawLayer[99 * 160 + c], u >> 2) << "eu is 0: every row the same";
  }
  // drawRotozoom adds onto the layer, so drawLayer is zeroed between draws.
  clearImageBuffers();
  fillTexture(texture.data(), false);
  drawRotozoom(texture.data());
  for (int r = 0; r < 100; ++r) {
    const int v = (0x6C + ((r * 213) >> 8)) & 255;
    ASSERT_EQ(layerState.drawLayer[r * 160 + 17], v >> 2) << "row " << r;
  }
}

// The walk as the rules describe it: the row start keeps its fractions from
// row to row, but each row's walk starts from the row start's bytes with both
// fractions 0.
std::vector<uint8_t> referenceWalk(const uint8_t* texture, const RotozoomGeometry& g,
                                   int valueShift) {
  std::vector<uint8_t> cells(160 * 100);
  // The starts are whole texels, so they enter the 8.8 accumulators shifted left by 8.
  uint16_t rowU = static_cast<uint16_t>(g.startU << 8), rowV = static_cast<uint16_t>(g.startV << 8);
  for (int r = 0; r < 100; ++r) {
    uint16_t u = rowU & 0xFF00, v = rowV & 0xFF00;
    for (int c = 0; c < 160; ++c) {
      cells[r * 160 + c] =
          static_cast<uint8_t>(std::min(63, texture[(v & 0xFF00) | (u >> 8)] >> valueShift));
      // Sums wrap at 16 bits, so the texture repeats every 256 texels each way, and negative steps
      // act as subtractions.
      u = static_cast<uint16_t>(u + g.du);
      v = static_cast<uint16_t>(v + g.dv);
    }
    rowU = static_cast<uint16_t>(rowU + g.eu);
    rowV = static_cast<uint16_t>(rowV + g.ev);
  }
  return cells;
}

TEST(Rotozoom, EachRowWalksFromItsStartWithBothFractionsZero) {
  ShowFixture f;
  // Texel (u, v) = u & 63: the value tells the column walked to.
  std::vector<uint8_t> byU(65536), mixed(65536);
  for (int i = 0; i < 65536; ++i) {
    byU[i] = static_cast<uint8_t>(i & 63);
    // mixed makes each texel depend on both u and v, so a walk on the wrong row shows up where byU
    // alone would hide it.
    mixed[i] = static_cast<uint8_t>(((i & 0xFF) * 7 + (i >> 8) * 13) & 0xFF);
  }
  // An eighth of a turn, phase 192, zoom shift 5: s = 50, P1 = (-22, -50),
  // P0 = (49, 21), P2 = (-22, 91); du = 113, eu = -151; the first row starts
  // at u = 0x6A00. Row 1 starts at 0x6A00 - 151 = 0x6969 and walks from
  // 0x6900: two columns on, u = 0x69E2, texel 0x69 & 63 = 41 (starting from
  // the fractions too would reach 0x6A4B, texel 42).
  rotozoomState.rotationZ = 32;
  rotozoomState.rotoZoomPhase = 192;
  rotozoomState.rotoZoomShift = 5;
  rotozoomState.rotoValueShift = 0;
  rotozoomState.rotoOffsetU = 0;
  rotozoomState.rotoWaveIndex = 0;
  drawRotozoom(byU.data());
  EXPECT_EQ(int{layerState.drawLayer[160 + 2]}, 41) << "row 1, column 2";
  struct Case {
    uint8_t angle, phase, zoomShift, valueShift, offsetU, wave;
    const std::vector<uint8_t>* texture;
  };
  // The cases vary every input, including angles past a half turn, odd offsets and value shifts up
  // to 5.
  const Case cases[] = {
      {0, 192, 5, 0, 0, 0, &byU},         {32, 192, 5, 0, 0, 0, &byU},
      {32, 192, 5, 0, 0, 0, &mixed},      {77, 40, 4, 2, 0x35, 19, &mixed},
      {150, 64, 6, 4, 0x80, 200, &mixed}, {201, 130, 5, 0, 7, 64, &byU},
      {255, 10, 4, 5, 0xFF, 255, &mixed},
  };
  for (const Case& c : cases) {
    clearImageBuffers();
    rotozoomState.rotationZ = c.angle;
    rotozoomState.rotoZoomPhase = c.phase;
    rotozoomState.rotoZoomShift = c.zoomShift;
    rotozoomState.rotoValueShift = c.valueShift;
    rotozoomState.rotoOffsetU = c.offsetU;
    rotozoomState.rotoWaveIndex = c.wave;
    drawRotozoom(c.texture->data());
    const std::vector<uint8_t> expected =
        referenceWalk(c.texture->data(), rotozoomGeometry(), c.valueShift);
    for (int i = 0; i < 16000; ++i) {
      ASSERT_EQ(int{layerState.drawLayer[i]}, int{expected[i]})
          << "angle " << int(c.angle) << " phase " << int(c.phase) << " zoom shift "
          << int(c.zoomShift) << ": row " << i / 160 << " column " << i % 160;
    }
  }
}

TEST(Rotozoom, ValueShiftAndClampAt63) {
  ShowFixture f;
  std::vector<uint8_t> texture(65536, 255);
  rotozoomState.rotoZoomPhase = 0;
  rotozoomState.rotoZoomShift = 5;
  rotozoomState.rotoValueShift = 6;
  // At phase 0 the sine is 0, so the size is 50 + (2048 >> 5) = 114; each texel gives 255 >> 6 = 3
  // at both ends of the layer.
  drawRotozoom(texture.data());
  EXPECT_EQ(layerState.drawLayer[0], 3);
  EXPECT_EQ(layerState.drawLayer[15999], 3);
  std::fill(texture.begin(), texture.end(), 60);
  rotozoomState.rotoValueShift = 0;
  layerState.drawLayer[5] = 0;
  layerState.drawLayer[6] = 60;
  // Drawing adds into drawLayer: cell 6 already holds 60, so 60 + 60 clamps to 63, while cell 5
  // starts from 0 and takes 60.
  drawRotozoom(texture.data());
  EXPECT_EQ(layerState.drawLayer[6], 63);
  clearImageBuffers();
  drawRotozoom(texture.data());
  EXPECT_EQ(layerState.drawLayer[5], 60);
  std::fill(texture.begin(), texture.end(), 10);
  std::memset(layerState.drawLayer, 60, LayerCells);
  // Adding 10 onto 60 gives 70, which clamps to 63.
  drawRotozoom(texture.data());
  EXPECT_EQ(layerState.drawLayer[1234], 63);
}

// UvMap planes: cell i takes entry 15,999 - i of each plane.
struct UvMap {
  // Resource 9 holds three 16,000-byte planes back to back: U, then V, then S.
  explicit UvMap(ShowFixture& f) : base(f.resource(9)) {}
  uint8_t& u(int cell) { return base[15999 - cell]; }
  uint8_t& v(int cell) { return base[16000 + 15999 - cell]; }
  uint8_t& s(int cell) { return base[32000 + 15999 - cell]; }
  void fill(uint8_t uValue, uint8_t vValue, uint8_t sValue) {
    std::memset(base, uValue, 16000);
    std::memset(base + 16000, vValue, 16000);
    std::memset(base + 32000, sValue, 16000);
  }
  uint8_t* base;
};

uint8_t& texel(uint8_t* texture, int u, int v) {
  return texture[v * 256 + u];
}

TEST(MapLayers, ZeroMapsSampleTexelZeroExceptTheShearsRowSkew) {
  ShowFixture f;
  rotozoomState.mapShiftU = rotozoomState.mapShiftV = 0;
  texel(f.resource(15), 0, 0) = 3 << 6;
  // With every plane zero, soft reads texel (0, 0) and shifts it right by 6, so 3 << 6 gives 3 in
  // each cell; shade shifts right by 5.
  addMapLayerSoft();
  for (int i = 0; i < LayerCells; ++i) ASSERT_EQ(layerState.drawLayer[i], 3);
  clearImageBuffers();
  texel(f.resource(14), 0, 0) = 5 << 5;
  addMapLayerShade();
  for (int i = 0; i < LayerCells; ++i) ASSERT_EQ(layerState.drawLayer[i], 5);
  clearImageBuffers();
  for (int u = 0; u < 256; ++u) texel(f.resource(13), u, 0) = static_cast<uint8_t>(u);
  // Warp reads u = U + S and v = U, both 0 here, so it takes texel (0, 0), which is 0, and the
  // layer stays zero.
  addMapLayerWarp();
  for (int i = 0; i < LayerCells; ++i) ASSERT_EQ(layerState.drawLayer[i], 0);
  clearImageBuffers();
  addMapLayerShear();
  // Shear adds the row number to u before doubling, so row r reads texel (2r, 0), whose value is
  // 2r, shifted right by 3: row 50 gives 100 >> 3 = 12.
  for (int r = 0; r < 100; ++r) {
    for (int c = 0; c < 160; ++c) {
      ASSERT_EQ(layerState.drawLayer[r * 160 + c], ((2 * r) & 255) >> 3) << "row " << r;
    }
  }
  EXPECT_EQ(rotozoomState.mapShiftU, 0) << "the row term is private";
}

TEST(MapLayers, PlanesAreStoredInReverseCellOrder) {
  ShowFixture f;
  UvMap map(f);
  map.u(0) = 1;    // the last entry: the top-left cell
  map.v(159) = 2;  // the end of row 0
  texel(f.resource(15), 1, 0) = 1 << 6;
  texel(f.resource(15), 0, 2) = 2 << 6;
  addMapLayerSoft();
  EXPECT_EQ(layerState.drawLayer[0], 1);
  EXPECT_EQ(layerState.drawLayer[159], 2);
  // The neighbouring cells read U = V = 0 and texel (0, 0), which stays 0.
  EXPECT_EQ(layerState.drawLayer[1], 0);
  EXPECT_EQ(layerState.drawLayer[15999], 0);
}

TEST(MapLayers, ShiftsAreAddedAndDoubledModulo256) {
  ShowFixture f;
  UvMap map(f);
  // Every cell gets U = 200, V = 10 and S = 0, so all cells read the same texel and cell 777
  // stands for them all.
  map.fill(200, 10, 0);
  rotozoomState.mapShiftU = 7;
  rotozoomState.mapShiftV = 250;
  // Soft: u = 207, v = 260 mod 256 = 4.
  texel(f.resource(15), 207, 4) = 2 << 6;
  addMapLayerSoft();
  EXPECT_EQ(layerState.drawLayer[777], 2);
  clearImageBuffers();
  // Shade: u = 2 * 207 mod 256 = 158, v = 2 * 4 = 8.
  texel(f.resource(14), 158, 8) = 6 << 5;
  addMapLayerShade();
  EXPECT_EQ(layerState.drawLayer[777], 6);
  clearImageBuffers();
  // Shear row r: u = 2 * (207 + r) mod 256, v = 8.
  for (int u = 0; u < 256; ++u) texel(f.resource(13), u, 8) = static_cast<uint8_t>(u);
  addMapLayerShear();
  for (int r = 0; r < 100; ++r) {
    ASSERT_EQ(layerState.drawLayer[r * 160 + 3], ((2 * (207 + r)) & 255) >> 3) << "row " << r;
  }
}

TEST(MapLayers, WarpReadsOnlyTheUPlane) {
  ShowFixture f;
  UvMap map(f);
  map.fill(3, 77, 2);
  rotozoomState.mapShiftU = 0;
  rotozoomState.mapShiftV = 0;
  texel(f.resource(13), 5, 3) = 0xA0;   // u = U + S = 5, v = U = 3
  texel(f.resource(13), 5, 77) = 0xF0;  // what a V-plane read would find
  addMapLayerWarp();
  // 0xA0 >> 4 = 10 in every cell; a read of the V plane would have given 0xF0 >> 4 = 15.
  for (int i = 0; i < LayerCells; ++i) ASSERT_EQ(layerState.drawLayer[i], 10);
  clearImageBuffers();
  rotozoomState.mapShiftU = 1;  // u = 6
  rotozoomState.mapShiftV = 2;  // v = 5
  texel(f.resource(13), 6, 5) = 0x30;
  addMapLayerWarp();
  // 0x30 >> 4 = 3.
  EXPECT_EQ(layerState.drawLayer[42], 3);
}

TEST(MapLayers, MinusShadeClampsNegativeToZeroAndLargeShadeToTheClamp) {
  ShowFixture f;
  UvMap map(f);
  map.fill(0, 0, 0);
  // Every shear texel is 255, and 255 >> 3 = 31, so each cell shows 31 minus its S value.
  std::memset(f.resource(13), 255, 65536);
  map.s(0) = 0;    // 31
  map.s(1) = 40;   // 31 - 40 < 0: 0
  map.s(2) = 200;  // 31 - 200 = 87 as a byte, top bit clear: clamped to 63
  map.s(3) = 31;   // 0
  map.s(4) = 20;   // 11
  addMapLayerShear();
  EXPECT_EQ(layerState.drawLayer[0], 31);
  EXPECT_EQ(layerState.drawLayer[1], 0);
  EXPECT_EQ(layerState.drawLayer[2], 63);
  EXPECT_EQ(layerState.drawLayer[3], 0);
  EXPECT_EQ(layerState.drawLayer[4], 11);
  clearImageBuffers();
  std::memset(f.resource(14), 255, 65536);  // runs on into resource 15
  map.s(0) = 3;
  addMapLayerShade();
  // Shade's texels give 255 >> 5 = 7, so cell 0 gets 7 - 3 = 4; cell 1 still has S = 40 from
  // above, which drives 7 - 40 below zero, to 0.
  EXPECT_EQ(layerState.drawLayer[0], 4);
  EXPECT_EQ(layerState.drawLayer[1], 0);
}

TEST(MapLayers, AddWithClampAt63) {
  ShowFixture f;
  texel(f.resource(15), 0, 0) = 3 << 6;
  std::memset(layerState.drawLayer, 61, LayerCells);
  addMapLayerSoft();
  // 61 + 3 = 64 clamps to 63, and 60 + 3 reaches 63 exactly.
  EXPECT_EQ(layerState.drawLayer[100], 63);
  layerState.drawLayer[100] = 60;
  addMapLayerSoft();
  EXPECT_EQ(layerState.drawLayer[100], 63);
}

// Each variant cell by cell as its row of the table reads, on random planes,
// textures and shifts, over a drawLayer that already holds intensities.
TEST(MapLayers, EveryVariantFollowsItsRuleOnRandomPlanes) {
  ShowFixture f;
  // A fixed seed keeps the planes, the textures and the prior layer values the same on every run.
  std::mt19937 rng(20240613);
  auto randomBytes = [&rng](uint8_t* at, int count) {
    for (int i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(rng());
  };
  randomBytes(f.resource(9), 48000);
  randomBytes(f.resource(13), 65536);
  randomBytes(f.resource(14), 65536);  // the window runs on into resource 15
  randomBytes(f.resource(15), 65536);
  // Subtraction as a byte: a result with bit 7 set counts as negative and gives 0, so 31 - 200
  // wraps to 87 and is kept, to be capped later by the clamp.
  auto minus = [](int value, int shade) {
    const int d = (value - shade) & 255;
    return (d & 0x80) ? 0 : d;
  };
  enum Variant { Shear, Soft, Shade, Warp };
  struct Case {
    const char* name;
    void (*layer)();
    Variant variant;
    uint8_t shiftU, shiftV;
  };
  const Case cases[] = {
      {"shear", addMapLayerShear, Shear, 0, 0}, {"shear", addMapLayerShear, Shear, 201, 77},
      {"soft", addMapLayerSoft, Soft, 0, 0},    {"soft", addMapLayerSoft, Soft, 13, 255},
      {"shade", addMapLayerShade, Shade, 0, 0}, {"shade", addMapLayerShade, Shade, 128, 3},
      {"warp", addMapLayerWarp, Warp, 0, 0},    {"warp", addMapLayerWarp, Warp, 99, 180},
  };
  const uint8_t* planes = f.resource(9);
  for (const Case& c : cases) {
    std::vector<uint8_t> before(LayerCells);
    // Prior cell values stay in 0..63, so the expected sum matches the layer's add-and-clamp.
    for (uint8_t& cell : before) cell = static_cast<uint8_t>(rng() % 64);
    std::copy(before.begin(), before.end(), layerState.drawLayer);
    rotozoomState.mapShiftU = c.shiftU;
    rotozoomState.mapShiftV = c.shiftV;
    c.layer();
    for (int i = 0; i < LayerCells; ++i) {
      // Cell i takes entry 15,999 - i of each plane, as UvMap describes.
      const int r = i / 160, j = 15999 - i;
      const int bigU = planes[j], bigV = planes[16000 + j], bigS = planes[32000 + j];
      int t = 0;
      // Every coordinate wraps at 256 through & 255; shear and shade double their coordinates and
      // subtract S after the shift, while soft and warp add their texel term directly.
      switch (c.variant) {
        case Shear:
          t = minus(texel(f.resource(13), (2 * (bigU + c.shiftU + r)) & 255,
                          (2 * (bigV + c.shiftV)) & 255) >>
                        3,
                    bigS);
          break;
        case Soft:
          t = texel(f.resource(15), (bigU + c.shiftU) & 255, (bigV + c.shiftV) & 255) >> 6;
          break;
        case Shade:
          t = minus(
              texel(f.resource(14), (2 * (bigU + c.shiftU)) & 255, (2 * (bigV + c.shiftV)) & 255) >>
                  5,
              bigS);
          break;
        case Warp:
          t = texel(f.resource(13), (bigU + c.shiftU + bigS) & 255, (bigU + c.shiftV) & 255) >> 4;
          break;
      }
      // Every variant adds its term onto the prior cell and caps the result at 63.
      ASSERT_EQ(int{layerState.drawLayer[i]}, std::min(63, before[i] + t))
          << c.name << " with shifts " << int{c.shiftU} << ", " << int{c.shiftV} << ": row " << r
          << " column " << i % 160;
    }
  }
}

}  // namespace
