// The three 256x256 textures. All repeat seamlessly: every wave has a whole
// number of periods across 256 texels and every noise lattice wraps.
#include "tools/content.h"
#include "tools/raster.h"

namespace tools {

namespace {

constexpr int Size = 256;

// Height of the Truchet pipes: each 32-texel cell holds two quarter-circle
// arcs joining the middles of its sides, turned one way or the other.
double pipeHeight(double x, double y) {
  constexpr double Cell = 32, Radius = 16, HalfWidth = 6.5;
  // Wraps both coordinates into [0, 256), so the central differences taken just past an edge read
  // the opposite edge; x = -0.35 becomes 255.65, which keeps the shading seamless.
  const double wx = x - Size * std::floor(x / Size), wy = y - Size * std::floor(y / Size);
  const int cx = static_cast<int>(wx / Cell), cy = static_cast<int>(wy / Cell);
  const double lx = wx - cx * Cell, ly = wy - cy * Cell;
  // The cell indices come from the wrapped coordinates and run 0..7, so each cell's turn is fixed
  // by its position and the tiling repeats.
  const bool flip = hash01(cx, cy, 77u) < 0.5;
  double best = 1e9;
  // Arcs of radius 16, half a cell, centred on opposite corners: unturned on (0,0) and (32,32),
  // turned on (32,0) and (0,32). Each arc meets two side midpoints, such as (16,0) and (0,16).
  const double corners[2][2][2] = {{{0, 0}, {Cell, Cell}}, {{Cell, 0}, {0, Cell}}};
  for (const auto& corner : corners[flip ? 1 : 0]) {
    const double dx = lx - corner[0], dy = ly - corner[1];
    // Distance from the arc's centre line: the point (16,0) against corner (0,0) is 16 from it,
    // giving 0.
    const double d = std::fabs(std::sqrt(dx * dx + dy * dy) - Radius);
    if (d < best) best = d;
  }
  // A studded bead at each cell corner.
  const double sx = lx < Cell / 2 ? lx : Cell - lx, sy = ly < Cell / 2 ? ly : Cell - ly;
  const double stud = std::sqrt(sx * sx + sy * sy);
  double h = 0;
  // Cosine profile: 1 on the arc's centre line, falling to 0 at 6.5 texels away.
  if (best < HalfWidth) h = 0.5 + 0.5 * dm::cos(dm::Pi * best / HalfWidth);
  // The bead peaks at 0.55, and fmax lets it rise through the pipe only where it stands taller.
  if (stud < 4.5) h = std::fmax(h, 0.55 * (0.5 + 0.5 * dm::cos(dm::Pi * stud / 4.5)));
  return h;
}

}  // namespace

std::vector<uint8_t> texturePipes() {
  constexpr int Ss = 2;
  Gray g(Size, Size);
  const Vec3 light = normalize({-1, -1.3, 1.4});
  const Vec3 halfway = normalize(light + Vec3{0, 0, 1});
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      double sum = 0;
      for (int j = 0; j < Ss; ++j) {
        for (int i = 0; i < Ss; ++i) {
          // Four samples per texel, at offsets 0.25 and 0.75 on each axis.
          const double px = x + (i + 0.5) / Ss, py = y + (j + 0.5) / Ss;
          const double h = pipeHeight(px, py);
          const double e = 0.35;
          const double gx = (pipeHeight(px + e, py) - pipeHeight(px - e, py)) / (2 * e);
          const double gy = (pipeHeight(px, py + e) - pipeHeight(px, py - e)) / (2 * e);
          // The factor 5 steepens the slopes, so small height changes still shade strongly.
          const Vec3 n = normalize({-gx * 5, -gy * 5, 1});
          const double diffuse = std::fmax(0.0, dot(n, light));
          const double spec = dm::pow(std::fmax(0.0, dot(n, halfway)), 24);
          // A fifth of a unit per 16 texels: 16 units span the 256 texels, matching the wrapping
          // lattice.
          const double floorShade = 0.10 + 0.10 * periodicFbm(px / 16, py / 16, 16, 3, 0.5, 5u);
          const double v =
              h > 0.02 ? 0.12 + 0.55 * diffuse * (0.5 + 0.5 * h) + 0.45 * spec : floorShade;
          sum += v;
        }
      }
      g.at(x, y) = sum / (Ss * Ss);
    }
  }
  normalizeRange(g);
  return toBytes(g);
}

std::vector<uint8_t> textureMarble() {
  Gray g(Size, Size);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const double u = x / double(Size), v = y / double(Size);
      // 8 units of 32 texels and 4 of 64 each make 256 texels; the whole-number offsets of the
      // swirl keep it on the same lattice.
      const double turb = periodicFbm(x / 32.0, y / 32.0, 8, 5, 0.55, 13u);
      const double swirl = periodicFbm(x / 64.0 + 7, y / 64.0 + 3, 4, 3, 0.5, 29u);
      // 2u + v gives 2 whole waves across the width and 1 down the height, so the bands meet
      // themselves at every edge.
      const double phase = dm::TwoPi * (2 * u + v) + 9 * turb + 4 * swirl;
      const double band = 0.5 + 0.5 * dm::sin(phase);
      // Pushes most values near 1, leaving thin dark veins: band 0.5 gives 0.969.
      const double vein = 1 - dm::pow(1 - band, 5);
      g.at(x, y) = 0.65 * vein + 0.35 * turb;
    }
  }
  normalizeRange(g);
  return toBytes(g);
}

std::vector<uint8_t> textureClouds() {
  Gray g(Size, Size);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const double cloud = periodicFbm(x / 64.0, y / 64.0, 4, 6, 0.55, 41u);
      // Five light rings for each unit of cloud density.
      const double rings = 0.5 + 0.5 * dm::sin(dm::TwoPi * 5 * cloud);
      g.at(x, y) = 0.55 * cloud + 0.45 * rings * cloud;
    }
  }
  normalizeRange(g);
  return toBytes(g);
}

}  // namespace tools
