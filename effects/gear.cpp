#include "effects/gear.h"

#include "effects/resources.h"
#include "effects/tables.h"

namespace effects {

namespace {

constexpr std::array<Point, GearVertexCount> makeVertices() {
  constexpr int32_t outline[32][2] = {
      {40, 40},   {57, 63},   {36, 77},    {22, 52},    {0, 57},     {-4, 85},   {-29, 80},
      {-22, 52},  {-40, 40},  {-63, 57},   {-77, 36},   {-52, 22},   {-57, 0},   {-85, -4},
      {-80, -29}, {-52, -22}, {-40, -40},  {-57, -63},  {-36, -77},  {-22, -52}, {0, -57},
      {4, -85},   {29, -80},  {22, -52},   {40, -40},   {63, -57},   {77, -36},  {52, -22},
      {57, 0},    {85, 4},    {80, 29},    {52, 22}};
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

// 8 added to the 2 x 2 block at (x, y), clamped at 255; only where the whole
// block lies inside the image.
inline void plotDot(int32_t x, int32_t y) {
  if (static_cast<uint32_t>(x) > 317u || static_cast<uint32_t>(y) > 198u) return;
  uint8_t* top = OverlayRows[y] + x;
  uint8_t* bottom = OverlayRows[y + 1] + x;
  top[0] = static_cast<uint8_t>(top[0] > 247 ? 255 : top[0] + 8);
  top[1] = static_cast<uint8_t>(top[1] > 247 ? 255 : top[1] + 8);
  bottom[0] = static_cast<uint8_t>(bottom[0] > 247 ? 255 : bottom[0] + 8);
  bottom[1] = static_cast<uint8_t>(bottom[1] > 247 ? 255 : bottom[1] + 8);
}

}  // namespace

const std::array<Point, GearVertexCount> GearVertices = makeVertices();
const std::array<GearEdge, GearEdgeCount> GearEdges = makeEdges();

uint8_t gearSpin = 0;
uint8_t rotationX = 0;
uint8_t rotationY = 0;
int32_t projectOffsetX = 0;
int32_t projectOffsetY = 0;
std::array<ScreenPoint, GearVertexCount> projectedPoints{};

Point rotateX(Point p) {
  const int32_t c = CosineTable[rotationX];
  const int32_t s = SineTable[rotationX];
  return {p.x, (p.y * c - p.z * s) >> 11, (p.y * s + p.z * c) >> 11};
}

Point rotateY(Point p) {
  const int32_t c = CosineTable[rotationY];
  const int32_t s = SineTable[rotationY];
  return {(p.x * c + p.z * s) >> 11, p.y, (p.z * c - p.x * s) >> 11};
}

ScreenPoint projectPoint(Point p) {
  const int32_t d = p.z + 200;  // depth offset -400 plus projection constant 600
  if (d == 0) return {0, 0};
  const int32_t sx = (-p.x * 256) / d + projectOffsetX + 160 + (p.x >= 0 ? 1 : 0);
  const int32_t sy = (-p.y * 256) / d + projectOffsetY + 100 + (p.y >= 0 ? 1 : 0);
  return {sx + 2, sy};
}

ScreenPoint transformVertex(Point p) { return projectPoint(rotateY(rotateX(rotateZ(p)))); }

void drawGlowLine(ScreenPoint from, ScreenPoint to) {
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  const int32_t signX = (dx > 0) - (dx < 0), signY = (dy > 0) - (dy < 0);
  const uint32_t ax = static_cast<uint32_t>(dx < 0 ? -dx : dx);
  const uint32_t ay = static_cast<uint32_t>(dy < 0 ? -dy : dy);
  const bool steep = ay > ax;
  uint32_t step, n;
  if (steep) {
    step = (ax << 8) / ay;
    n = ay;
  } else {
    step = ax ? (ay << 8) / ax : 0;
    n = ax ? ax : 1;
  }
  const uint8_t stepFraction = static_cast<uint8_t>(step);
  const int32_t stepInteger = static_cast<int32_t>(step >> 8);
  // The minor coordinate moves toward its end: up unless its sign is -1.
  int32_t x = from.x, y = from.y;
  int32_t& major = steep ? y : x;
  int32_t& minor = steep ? x : y;
  const int32_t majorSign = steep ? signY : signX;
  const int32_t minorDir = (steep ? signX : signY) < 0 ? -1 : 1;
  uint8_t fraction = 0;
  for (uint32_t i = 0; i < n; ++i) {
    plotDot(x, y);
    const uint32_t sum = static_cast<uint32_t>(fraction) + stepFraction;
    fraction = static_cast<uint8_t>(sum);
    const int32_t move = stepInteger + static_cast<int32_t>(sum >> 8);
    minor += minorDir < 0 ? -move : move;
    major += majorSign;
  }
  plotDot(x, y);
}

void drawGearModel() {
  if (!OverlayRows[0]) return;  // the row table is not filled yet
  for (int i = 0; i < GearVertexCount; ++i) projectedPoints[i] = transformVertex(GearVertices[i]);
  for (const GearEdge& edge : GearEdges) {
    drawGlowLine(projectedPoints[edge.from], projectedPoints[edge.to]);
  }
}

void drawGear() {
  rotationZ = gearSpin;
  drawGearModel();
}

}  // namespace effects
