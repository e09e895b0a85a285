// The gear's model, transform, projection and glow lines.

#include <gtest/gtest.h>

#include "effects/gear.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

// Spot checks of the tables: sampled edges 0 and 31 join vertices of 0..31, edges 32 and 63 start
// at 32, and edges 64 and 95 join vertex i to i + 32.
TEST(GearModel, VerticesAndEdgesInTheirOrder) {
  EXPECT_EQ(GearVertices[0].x, 40);
  EXPECT_EQ(GearVertices[0].z, -20);
  EXPECT_EQ(GearVertices[33].x, 57);
  EXPECT_EQ(GearVertices[33].y, 63);
  EXPECT_EQ(GearVertices[33].z, 20);
  EXPECT_EQ(GearVertices[29].x, 85);
  EXPECT_EQ(GearVertices[29].y, 4);
  EXPECT_EQ(GearEdges[0].from, 0);
  EXPECT_EQ(GearEdges[0].to, 1);
  EXPECT_EQ(GearEdges[31].from, 0);
  EXPECT_EQ(GearEdges[31].to, 31);
  EXPECT_EQ(GearEdges[32].from, 32);
  EXPECT_EQ(GearEdges[63].from, 32);
  EXPECT_EQ(GearEdges[63].to, 63);
  EXPECT_EQ(GearEdges[64].from, 0);
  EXPECT_EQ(GearEdges[64].to, 32);
  EXPECT_EQ(GearEdges[95].from, 31);
  EXPECT_EQ(GearEdges[95].to, 63);
}

TEST(GearProjection, VerticesAtZeroAnglesAndOffsets) {
  ShowFixture f;
  EXPECT_EQ(transformVertex(GearVertices[0]), (ScreenPoint{107, 45}));
  EXPECT_EQ(transformVertex(GearVertices[32]), (ScreenPoint{117, 55}));
  EXPECT_EQ(transformVertex(GearVertices[4]), (ScreenPoint{163, 20}));
  EXPECT_EQ(transformVertex(GearVertices[12]), (ScreenPoint{243, 101}));
}

// The offsets are added after projection: vertex 0's y of 45 becomes 52. A z of -200 gives zero
// depth and the point (0, 0).
TEST(GearProjection, OffsetsAndZeroDepth) {
  ShowFixture f;
  gearState.projectOffsetX = -250;
  gearState.projectOffsetY = 7;
  EXPECT_EQ(transformVertex(GearVertices[0]), (ScreenPoint{107 - 250, 52}));
  EXPECT_EQ(projectPoint({5, 5, -200}), (ScreenPoint{0, 0}));
  EXPECT_EQ(projectPoint({-1, -1, 56}), (ScreenPoint{-250 + 160 + 1 + 2, 7 + 100 + 1}))
      << "-(-1) * 256 / 256 = 1; no +1 for negative coordinates";
}

// An angle of 64 is a quarter turn here: around X, y goes to z; around Y, x goes to -z; the other
// coordinate is kept.
TEST(GearRotation, XAndYTurnTheirPlanes) {
  ShowFixture f;
  gearState.rotationX = 64;
  Point p = rotateX({1, 1000, 0});
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 1000);
  gearState.rotationY = 64;
  p = rotateY({1000, 3, 0});
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, -1000);
  // The transform order is Z, then X, then Y.
  rotozoomState.rotationZ = 64;
  gearState.rotationX = 0;
  gearState.rotationY = 0;
  const ScreenPoint zOnly = transformVertex({40, 0, 0});  // Z turns it to (0, 40)
  EXPECT_EQ(zOnly, (ScreenPoint{163, -51 + 100 + 1}));
}

// The overlay is row-major, 320 bytes per row.
int pixel(int x, int y) {
  return layerState.overlayImage[y * 320 + x];
}

// The slope is 1 * 256 / 3 = 85, so after three steps y's fraction is 255 with no carry and all
// four dots stay on row 10. Each dot adds 8 to a 2x2 block; neighbouring dots overlap to 16 and
// only the ends stay 8.
TEST(GlowLine, FlatLineWalksWithAn8Dot8Slope) {
  ShowFixture f;
  drawGlowLine({10, 10}, {13, 11});
  for (int x = 10; x <= 14; ++x) {
    EXPECT_EQ(pixel(x, 10), (x == 10 || x == 14) ? 8 : 16) << x;
    EXPECT_EQ(pixel(x, 11), (x == 10 || x == 14) ? 8 : 16) << x;
  }
  EXPECT_EQ(pixel(13, 12), 0) << "the walk ends one row short";
  EXPECT_EQ(pixel(9, 10), 0);
}

TEST(GlowLine, SteepAndBackwardLines) {
  ShowFixture f;
  drawGlowLine({50, 50}, {48, 44});  // steep, up and left: step 2 * 256 / 6 = 85
  // The carry comes on the fourth step; the walk ends one column short.
  const int dots[][2] = {{50, 50}, {50, 49}, {50, 48}, {50, 47}, {49, 46}, {49, 45}, {49, 44}};
  // Each dot adds 8 to its 2x2 block, overlaps summing, and the whole overlay must match.
  std::vector<uint8_t> expected(ImagePixels, 0);
  for (const auto& d : dots) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) expected[(d[1] + dy) * 320 + d[0] + dx] += 8;
    }
  }
  EXPECT_EQ(std::memcmp(expected.data(), layerState.overlayImage, ImagePixels), 0);
}

TEST(GlowLine, ZeroLengthAddsSixteenAndDotsClampAndClip) {
  ShowFixture f;
  // A zero-length line draws its dot twice: 8 + 8 = 16 across the 2x2 block.
  drawGlowLine({5, 5}, {5, 5});
  EXPECT_EQ(pixel(5, 5), 16);
  EXPECT_EQ(pixel(6, 6), 16);
  EXPECT_EQ(pixel(7, 5), 0);
  layerState.overlayImage[100 * 320 + 100] = 0xFC;
  layerState.overlayImage[100 * 320 + 101] = 0xF0;
  drawGlowLine({100, 100}, {101, 100});  // two dots: (100,100), (101,100)
  // Additions clamp at 0xFF: 0xFC + 8 does not wrap.
  EXPECT_EQ(pixel(100, 100), 0xFF);
  EXPECT_EQ(pixel(101, 100), 0xFF) << "0xF0 + 8 + 8";
  layerState.overlayImage[50 * 320 + 50] = 0xF0;
  drawGlowLine({50, 50}, {50, 50});
  EXPECT_EQ(pixel(50, 50), 0xFF) << "0xF0 under two dots";
  // Clear the buffers so the next cases start from zero.
  clearImageBuffers();
  fillOverlayRows();
  layerState.overlayImage[60 * 320 + 60] = 0xF0;
  drawGlowLine({60, 60}, {61, 60});
  EXPECT_EQ(pixel(60, 60), 0xF8) << "one dot";
  clearImageBuffers();
  fillOverlayRows();
  // A dot whose 2x2 block would leave the image (x 318, y 199 or negative) is dropped whole, not
  // clipped, so nothing at all is written.
  drawGlowLine({318, 10}, {318, 10});
  drawGlowLine({10, 199}, {10, 199});
  drawGlowLine({-1, 10}, {-1, 10});
  drawGlowLine({10, -1}, {10, -1});
  for (int p = 0; p < ImagePixels; ++p) ASSERT_EQ(layerState.overlayImage[p], 0) << p;
  // (317, 198) is the last place a whole block fits, reaching (318, 199).
  drawGlowLine({317, 198}, {317, 198});
  EXPECT_EQ(pixel(318, 199), 16);
}

TEST(Gear, DrawSetsRotationZFromSpinAndDrawsAllEdges) {
  ShowFixture f;
  gearState.gearSpin = 77;
  rotozoomState.rotationZ = 0;
  drawGear();
  // drawGear copies gearSpin into rotationZ before transforming.
  EXPECT_EQ(rotozoomState.rotationZ, 77);
  rotozoomState.rotationZ = 77;
  EXPECT_EQ(gearState.projectedPoints[5], transformVertex(GearVertices[5]));
  // Vertices 0..62 each start an edge, so each gets a dot where it lies.
  for (int i = 0; i < GearVertexCount - 1; ++i) {
    const ScreenPoint p = gearState.projectedPoints[i];
    // Only vertices where a whole 2x2 dot fits can be checked.
    if (p.x >= 0 && p.x <= 317 && p.y >= 0 && p.y <= 198) {
      EXPECT_GE(pixel(p.x, p.y), 8) << "vertex " << i;
    }
  }
}

}  // namespace
