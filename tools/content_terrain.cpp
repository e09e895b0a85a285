// Landscapes: a height field that repeats every 256 units, with rivers cut
// into its valleys, drawn column by column from near to far with haze. The
// flight of the sequence follows a river; the landscape picture looks over a
// lake toward the low sun.
#include <algorithm>

#include "tools/content.h"
#include "tools/quantize.h"
#include "tools/raster.h"

namespace tools {

namespace {

constexpr int GridSize = 256;

struct Terrain {
  double waterLevel = 0;
  std::vector<double> height;  // GridSize x GridSize
  std::vector<double> shade;   // sunlit brightness of the ground
  double riverX(double z) const {
    const double t = dm::TwoPi * z / GridSize;
    return 128 + 34 * dm::sin(t) + 12 * dm::sin(3 * t + 1);
  }
  double at(const std::vector<double>& grid, double x, double z) const {
    const double fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    const double tx = x - fx, tz = z - fz;
    auto g = [&](int i, int k) {
      return grid[static_cast<size_t>(k & (GridSize - 1)) * GridSize + (i & (GridSize - 1))];
    };
    return dm::mix(dm::mix(g(ix, iz), g(ix + 1, iz), tx),
                   dm::mix(g(ix, iz + 1), g(ix + 1, iz + 1), tx), tz);
  }
};

double wrappedDistance(double a, double b) {
  double d = std::fabs(a - b);
  d -= GridSize * std::floor(d / GridSize);
  return d > GridSize / 2.0 ? GridSize - d : d;
}

Terrain makeTerrain(uint32_t seed, double amplitude, Vec3 sun) {
  Terrain t;
  t.waterLevel = 2;
  t.height.resize(GridSize * GridSize);
  t.shade.resize(GridSize * GridSize);
  for (int z = 0; z < GridSize; ++z) {
    for (int x = 0; x < GridSize; ++x) {
      const double base = periodicFbm(x / 64.0, z / 64.0, 4, 6, 0.5, seed);
      const double ridge =
          1 - std::fabs(2 * periodicFbm(x / 32.0, z / 32.0, 8, 3, 0.5, seed + 7) - 1);
      double h = amplitude * (0.7 * base * base * 1.8 + 0.3 * ridge * base);
      // Two rivers wind through the land, the second across the first.
      const double d1 = wrappedDistance(x, t.riverX(z));
      const double d2 = wrappedDistance(x, t.riverX(z + 128) + 128);
      const double bank = dm::smoothstep(3.5, 20, std::fmin(d1, d2));
      h = dm::mix(t.waterLevel - 1.5, h, bank);
      t.height[static_cast<size_t>(z) * GridSize + x] = h;
    }
  }
  // Sunlight: the slope toward the sun, and the shadows of the hills cast
  // along the ground toward it.
  const double flat = std::sqrt(sun.x * sun.x + sun.z * sun.z);
  for (int z = 0; z < GridSize; ++z) {
    for (int x = 0; x < GridSize; ++x) {
      auto h = [&](int i, int k) {
        return t.height[static_cast<size_t>(k & (GridSize - 1)) * GridSize + (i & (GridSize - 1))];
      };
      const Vec3 n = normalize({h(x - 1, z) - h(x + 1, z), 2, h(x, z - 1) - h(x, z + 1)});
      const double height = std::fmax(h(x, z), t.waterLevel);
      double lit = 1;
      for (double d = 1; d < 90 && lit > 0; d += 1) {
        const double above =
            height + d * sun.y / flat - t.at(t.height, x + sun.x / flat * d, z + sun.z / flat * d);
        lit = std::fmin(lit, dm::clamp(above / 2.5, 0.0, 1.0));
      }
      const double lambert = std::fmax(0.0, dot(n, sun)) * (0.25 + 0.75 * lit);
      t.shade[static_cast<size_t>(z) * GridSize + x] =
          0.10 + 0.75 * lambert + 0.10 * dm::smoothstep(10, 30, height);
    }
  }
  return t;
}

struct View {
  double x = 0, z = 0, y = 0;  // eye
  double yaw = 0;              // 0 looks along +z
  double horizon = 0;          // screen row of the horizon, 0..1 of the height
  double focal = 0;            // in widths of the picture
  double farDistance = 220;
  double haze = 0.012;
  Vec3 sun;  // for the glow in the sky
};

Gray renderTerrain(const Terrain& t, const View& v, int width, int height) {
  Gray g(width, height);
  const double focal = v.focal * width;
  const double horizonRow = v.horizon * height;
  const double sunYaw = dm::atan2(v.sun.x, v.sun.z);
  auto sky = [&](double column, double row) {
    const double above = (horizonRow - row) / height;
    const double angle = dm::atan(((column - width / 2.0)) / focal) + v.yaw;
    double da = angle - sunYaw;
    da -= dm::TwoPi * std::floor(da / dm::TwoPi + 0.5);
    const double sunElevation = 0.12;
    const double dy = above - sunElevation;
    const double glow = dm::exp(-(da * da * 30 + dy * dy * 120));
    const double disc = dm::smoothstep(0.0018, 0.0008, da * da * 0.6 + dy * dy);
    return dm::clamp(0.6 - 0.5 * dm::smoothstep(0.0, 0.6, above) + 0.3 * glow + disc, 0.0, 1.0);
  };
  const double hazeLevel = 0.6;
  for (int col = 0; col < width; ++col) {
    const double c = col + 0.5;
    const double angle = dm::atan((c - width / 2.0) / focal);
    const double rayYaw = v.yaw + angle;
    const double dx = dm::sin(rayYaw), dz = dm::cos(rayYaw);
    const double straighten = dm::cos(angle);
    double lowest = height;  // rows from here down are drawn
    double dist = 0.5;
    double step = 0.05;
    while (dist < v.farDistance && lowest > 0) {
      const double px = v.x + dx * dist, pz = v.z + dz * dist;
      const double ground = t.at(t.height, px, pz);
      const bool water = ground < t.waterLevel;
      const double surface = water ? t.waterLevel : ground;
      const double depth = dist * straighten;
      const double row = horizonRow - (surface - v.y) * focal / depth;
      if (row < lowest) {
        double value;
        if (water) {
          // Water mirrors the sky, rippled and a little nearer the horizon.
          value = 0.3 + 0.55 * sky(c, horizonRow + 0.35 * (horizonRow - row));
        } else {
          value = t.at(t.shade, px, pz);
        }
        const double fog = 1 - dm::exp(-dist * v.haze);
        value = dm::mix(value, hazeLevel, fog);
        const int from = std::max(0, static_cast<int>(std::ceil(row - 0.5)));
        for (int r = from; r < static_cast<int>(lowest); ++r) g.at(col, r) = value;
        lowest = std::fmin(lowest, from);
      }
      dist += step;
      step *= 1.012;
    }
    for (int r = 0; r < static_cast<int>(lowest); ++r) g.at(col, r) = sky(c, r + 0.5);
  }
  return g;
}

}  // namespace

std::vector<Levels> flightSequence() {
  // The sun stands behind the flier's right shoulder, lighting the slopes
  // ahead; its glow lies outside the view.
  const Vec3 sun = normalize({0.7, 0.45, -0.55});
  const Terrain t = makeTerrain(311u, 24, sun);
  constexpr int Images = 144;
  constexpr int Ss = 2;
  std::vector<Gray> images;
  for (int f = 0; f < Images; ++f) {
    // One length of the land per loop, low over the first river, leaning
    // into its bends.
    View v;
    v.z = GridSize * double(f) / Images;
    const double ahead = 18;
    v.x = t.riverX(v.z) - 4;
    const double nextX = t.riverX(v.z + ahead);
    v.yaw = dm::atan((nextX - v.x) / ahead) * 0.8;
    v.y = t.waterLevel + 22 + 3 * dm::sin(dm::TwoPi * 2 * f / Images);
    v.horizon = 0.30;
    v.focal = 0.62;
    v.haze = 0.010;
    v.sun = sun;
    images.push_back(downsample(renderTerrain(t, v, SequenceWidth * Ss, SequenceHeight * Ss), Ss));
  }
  return fitSequence(images, 372'377);
}

Levels pictureLandscape() {
  const Vec3 sun = normalize({-0.3, 0.22, 1});
  const Terrain t = makeTerrain(97u, 46, sun);
  View v;
  v.z = 40;
  v.x = t.riverX(v.z) + 30;
  v.y = 38;
  v.yaw = -0.25;
  v.horizon = 0.42;
  v.focal = 0.75;
  v.sun = sun;
  v.farDistance = 300;
  v.haze = 0.008;
  constexpr int Ss = 2;
  return fitPicture(downsample(renderTerrain(t, v, PictureWidth * Ss, PictureHeight * Ss), Ss),
                    19'409);
}

}  // namespace tools
