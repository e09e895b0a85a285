// The feedback's displacement map and the tunnel map.
#include "tools/content.h"
#include "tools/raster.h"

namespace tools {

namespace {

constexpr int Columns = 160;
constexpr int Rows = 100;
constexpr double CentreX = 79.5;
constexpr double CentreY = 49.5;
// A cell is two pixels wide and two tall, and a pixel is shown 1.2 times
// taller than wide: rows count 1.2 times a column in round shapes.
constexpr double RowScale = 1.2;

int roundToInt(double x) {
  return static_cast<int>(std::floor(x + 0.5));
}

}  // namespace

std::vector<uint16_t> displacementMap(bool spare) {
  // Each cell takes the cell a little nearer the centre and a little turned
  // back, so the picture swells out of the centre and swirls. Near the edges
  // the pull is stronger, so the centre stays calm and the rim flows.
  const double turn = spare ? -0.045 : 0.03;
  std::vector<uint16_t> map(Columns * Rows);
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Columns; ++c) {
      const double dx = c - CentreX;
      const double dy = (r - CentreY) * RowScale;
      const double radius = std::sqrt(dx * dx + dy * dy) / 95;
      const double scale = spare ? 1.02 : 0.975 - 0.012 * radius;
      const double angle = turn * (1.2 - 0.5 * radius);
      const double cs = dm::cos(angle), sn = dm::sin(angle);
      const double sx = (dx * cs - dy * sn) * scale;
      const double sy = (dx * sn + dy * cs) * scale;
      int col = roundToInt(CentreX + sx);
      int row = roundToInt(CentreY + sy / RowScale);
      col = col < 0 ? 0 : (col >= Columns ? Columns - 1 : col);
      row = row < 0 ? 0 : (row >= Rows ? Rows - 1 : row);
      map[r * Columns + c] = static_cast<uint16_t>(row * Columns + col);
    }
  }
  return map;
}

std::vector<uint8_t> uvMap() {
  // A tunnel: U runs once round the wall, V goes into the depth as the
  // inverse of the distance from the centre, and S darkens the far end.
  std::vector<uint8_t> planes(3 * LayerCells);
  for (int i = 0; i < LayerCells; ++i) {
    const int r = i / Columns, c = i % Columns;
    // The tunnel's far end sits a little above the middle of the screen.
    const double dx = c - CentreX;
    const double dy = (r - CentreY + 6) * RowScale;
    const double radius = std::sqrt(dx * dx + dy * dy) + 0.5;
    const double angle = dm::atan2(dy, dx);
    const double u = angle / dm::TwoPi * 256;
    const double v = 1600 / radius;
    const double depth = dm::clamp(1 - radius / 70, 0.0, 1.0);
    const double s = 3 + 34 * depth * depth * (3 - 2 * depth);
    const int j = LayerCells - 1 - i;
    planes[j] = static_cast<uint8_t>(static_cast<int>(std::floor(u + 1024)) & 255);
    planes[LayerCells + j] = static_cast<uint8_t>(static_cast<int>(std::floor(v)) & 255);
    planes[2 * LayerCells + j] = static_cast<uint8_t>(roundToInt(s));
  }
  return planes;
}

}  // namespace tools
