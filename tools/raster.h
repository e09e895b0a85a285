#pragma once
// Small pieces the content renderers share: vectors, grey images, periodic
// noise from an integer hash, and the step down to the 16 stored levels.

#include <cstdint>
#include <vector>

#include "tools/det_math.h"

namespace tools {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(double s, Vec3 a) {
  return a * s;
}
inline double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : a;
}
inline Vec3 reflect(Vec3 d, Vec3 n) {
  return d - n * (2 * dot(d, n));
}
// Turns about the x and y axes by angles in radians.
inline Vec3 rotateX(Vec3 p, double a) {
  const double c = dm::cos(a), s = dm::sin(a);
  return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}
inline Vec3 rotateY(Vec3 p, double a) {
  const double c = dm::cos(a), s = dm::sin(a);
  return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}
inline Vec3 rotateZ(Vec3 p, double a) {
  const double c = dm::cos(a), s = dm::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

// A grey picture of doubles, nominally 0..1.
struct Gray {
  int width = 0, height = 0;
  std::vector<double> v;
  Gray() = default;
  Gray(int w, int h, double fill = 0) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}
  double& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  double at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
  // Wrapping read, for tiling textures.
  double wrap(int x, int y) const {
    x %= width;
    y %= height;
    if (x < 0) x += width;
    if (y < 0) y += height;
    return at(x, y);
  }
};

// Stretches the picture so its darkest value becomes 0 and its brightest 1.
void normalizeRange(Gray& g);
// Box-averages a picture `factor` times larger down to its size.
Gray downsample(const Gray& big, int factor);

// Levels to bytes 0..255 for a texture.
std::vector<uint8_t> toBytes(const Gray& g);

// Integer hash of a lattice point, as 0..1.
double hash01(int x, int y, uint32_t seed);
double hash01(int x, int y, int z, uint32_t seed);

// Value noise on a lattice that repeats every `period` cells in x and y;
// smooth (quintic) between lattice points. Returns 0..1.
double periodicNoise(double x, double y, int period, uint32_t seed);
// A sum of octaves, each twice the frequency and `gain` the weight of the
// last, all repeating over the same distance. Returns roughly 0..1.
double periodicFbm(double x, double y, int period, int octaves, double gain, uint32_t seed);

}  // namespace tools
