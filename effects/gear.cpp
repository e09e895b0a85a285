#include "effects/gear.h"

#include "effects/resources.h"
#include "effects/tables.h"

namespace effects {

namespace {

constexpr std::array<Point, GearVertexCount> makeVertices() {
  constexpr int32_t outline[32][2] = {
      {40, 40},   {57, 63},   {36, 77},   {22, 52},   {0, 57},  {-4, 85},  {-29, 80},  {-22, 52},
      {-40, 40},  {-63, 57},  {-77, 36},  {-52, 22},  {-57, 0}, {-85, -4}, {-80, -29}, {-52, -22},
      {-40, -40}, {-57, -63}, {-36, -77}, {-22, -52}, {0, -57}, {4, -85},  {29, -80},  {22, -52},
      {40, -40},  {63, -57},  {77, -36},  {52, -22},  {57, 0},  {85, 4},   {80, 29},   {52, 22}};
  std::array<Point, GearVertexCount> v{};
  for (int i = 0; i < 32; ++i) {
    v[i] = {outline[i][0], outline[i][1], -20};
    v[32 + i] = {outline[i][0], outline[i][1], 20};
  }
  return v;
}

constexpr std::array<GearEdge, GearEdgeCount> makeEdges() {
  std::array<GearEdge, GearEdgeCount> e{};
  int n = 0;
  for (int i = 0; i <= 30; ++i) e[n++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)};
  e[n++] = {0, 31};
  for (int i = 32; i <= 62; ++i) e[n++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)};
  e[n++] = {32, 63};
  for (int i = 0; i <= 31; ++i) e[n++] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 32)};
  return e;
}

// A dot's brightening of one pixel: 8 added, clamped at 255.
constexpr std::array<uint8_t, 256> GlowStep = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(v > 247 ? 255 : v + 8);
  return t;
}();

// 8 added to the 2 x 2 block at (x, y), clamped at 255; only where the whole
// block lies inside the image. One byte at a time through the table: the
// next dot of a line reads what this one wrote one byte to the side, and
// wider loads and stores that overlap that way make the processor wait for
// the store to finish instead of passing its value on.
inline void plotDot(int32_t x, int32_t y) {
  if (static_cast<uint32_t>(x) > 317u || static_cast<uint32_t>(y) > 198u) return;
  uint8_t* top = resourceState.OverlayRows[y] + x;
  uint8_t* bottom = resourceState.OverlayRows[y + 1] + x;
  top[0] = GlowStep[top[0]];
  top[1] = GlowStep[top[1]];
  bottom[0] = GlowStep[bottom[0]];
  bottom[1] = GlowStep[bottom[1]];
}

}  // namespace

const std::array<Point, GearVertexCount> GearVertices = makeVertices();
const std::array<GearEdge, GearEdgeCount> GearEdges = makeEdges();

GearState gearState;

Point rotateX(Point p) {
  const int32_t c = CosineTable[gearState.rotationX];
  const int32_t s = SineTable[gearState.rotationX];
  return {p.x, (p.y * c - p.z * s) >> 11, (p.y * s + p.z * c) >> 11};
}

Point rotateY(Point p) {
  const int32_t c = CosineTable[gearState.rotationY];
  const int32_t s = SineTable[gearState.rotationY];
  return {(p.x * c + p.z * s) >> 11, p.y, (p.z * c - p.x * s) >> 11};
}

ScreenPoint projectPoint(Point p) {
  const int32_t d = p.z + 200;  // depth offset -400 plus projection constant 600
  if (d == 0) return {0, 0};
  const int32_t sx = (-p.x * 256) / d + gearState.projectOffsetX + 160 + (p.x >= 0 ? 1 : 0);
  const int32_t sy = (-p.y * 256) / d + gearState.projectOffsetY + 100 + (p.y >= 0 ? 1 : 0);
  return {sx + 2, sy};
}

ScreenPoint transformVertex(Point p) {
  return projectPoint(rotateY(rotateX(rotateZ(p))));
}

namespace {

// The walk of one line: n steps, a dot before each and one at the end. The
// major coordinate moves by its sign each step, the minor one by the step's
// high byte plus the carry out of the fraction, toward its end point. The
// two coordinates stay in registers (one loop per kind of line), since the
// dots that the walk plots are stores the compiler cannot tell apart from
// them.
template <bool Steep>
void walkLine(int32_t x, int32_t y, uint32_t n, uint32_t step, int32_t majorSign,
              int32_t minorDir) {
  const uint8_t stepFraction = static_cast<uint8_t>(step);
  const int32_t stepInteger = static_cast<int32_t>(step >> 8);
  uint8_t fraction = 0;
  for (uint32_t i = 0; i < n; ++i) {
    plotDot(x, y);
    const uint32_t sum = static_cast<uint32_t>(fraction) + stepFraction;
    fraction = static_cast<uint8_t>(sum);
    const int32_t move = stepInteger + static_cast<int32_t>(sum >> 8);
    const int32_t minorMove = minorDir < 0 ? -move : move;
    if constexpr (Steep) {
      x += minorMove;
      y += majorSign;
    } else {
      x += majorSign;
      y += minorMove;
    }
  }
  plotDot(x, y);
}

}  // namespace

void drawGlowLine(ScreenPoint from, ScreenPoint to) {
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  const int32_t signX = (dx > 0) - (dx < 0), signY = (dy > 0) - (dy < 0);
  const uint32_t ax = static_cast<uint32_t>(dx < 0 ? -dx : dx);
  const uint32_t ay = static_cast<uint32_t>(dy < 0 ? -dy : dy);
  // The minor coordinate moves toward its end: up unless its sign is -1.
  if (ay > ax) {
    walkLine<true>(from.x, from.y, ay, (ax << 8) / ay, signY, signX < 0 ? -1 : 1);
  } else {
    walkLine<false>(from.x, from.y, ax ? ax : 1, ax ? (ay << 8) / ax : 0, signX,
                    signY < 0 ? -1 : 1);
  }
}

void drawGearModel() {
  if (!resourceState.OverlayRows[0]) return;  // the row table is not filled yet
  for (int i = 0; i < GearVertexCount; ++i)
    gearState.projectedPoints[i] = transformVertex(GearVertices[i]);
  for (const GearEdge& edge : GearEdges) {
    drawGlowLine(gearState.projectedPoints[edge.from], gearState.projectedPoints[edge.to]);
  }
}

void drawGear() {
  rotozoomState.rotationZ = gearState.gearSpin;
  drawGearModel();
}

}  // namespace effects
