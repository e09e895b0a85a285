#pragma once
// The glowing wireframe gear.

#include <array>
#include <cstdint>

#include "effects/rotozoom.h"

namespace effects {

inline constexpr int GearVertexCount = 64;
inline constexpr int GearEdgeCount = 96;

struct ScreenPoint {
  int32_t x, y;
  bool operator==(const ScreenPoint&) const = default;
};
struct GearEdge {
  uint8_t from, to;
};

extern const std::array<Point, GearVertexCount> GearVertices;
extern const std::array<GearEdge, GearEdgeCount> GearEdges;

// The gear's turn and placement, moved by the script, and what it last drew.
struct GearState {
  uint8_t gearSpin = 0;
  uint8_t rotationX = 0;
  uint8_t rotationY = 0;
  int32_t projectOffsetX = 0;
  int32_t projectOffsetY = 0;
  // The projected points of the last drawGearModel.
  std::array<ScreenPoint, GearVertexCount> projectedPoints{};
};
extern GearState gearState;

Point rotateX(Point p);  // at rotationX
Point rotateY(Point p);  // at rotationY
ScreenPoint projectPoint(Point p);
// rotateZ, rotateX, rotateY and projectPoint of one model vertex.
ScreenPoint transformVertex(Point p);

// A line of additive 2 x 2 dots into overlayImage, through OverlayRows.
void drawGlowLine(ScreenPoint from, ScreenPoint to);
// All 64 vertices transformed and projected, then the 96 edges drawn.
void drawGearModel();
// rotationZ = gearSpin, then drawGearModel.
void drawGear();

}  // namespace effects
