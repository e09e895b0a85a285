/*
 * Helpers for grey pictures: range stretching, box downsampling and conversion to bytes. The file
 * also builds tiling value noise from an integer lattice hash; the four lattice corners are
 * wrapped by the period, blended with a quintic curve and summed over octaves.
 */
#include "tools/raster.h"

#include <algorithm>

namespace tools {

void normalizeRange(Gray& g) {
  const auto [lo, hi] = std::minmax_element(g.v.begin(), g.v.end());
  const double a = *lo;
  const double span = *hi - *lo;
  // A flat picture (every value equal) is left unchanged rather than divided by zero.
  if (span <= 0) return;
  for (double& x : g.v) x = (x - a) / span;
}

Gray downsample(const Gray& big, int factor) {
  // Integer division drops the leftover edge: 321 pixels at factor 4 give 80, and the last source
  // column is never read.
  Gray out(big.width / factor, big.height / factor);
  const double scale = 1.0 / (factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += big.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

std::vector<uint8_t> toBytes(const Gray& g) {
  std::vector<uint8_t> out(g.v.size());
  for (size_t i = 0; i < g.v.size(); ++i) {
    // Halves round up: 0.5 gives 127.5 + 0.5, which floors to 128.
    out[i] = static_cast<uint8_t>(std::floor(dm::clamp(g.v[i], 0.0, 1.0) * 255 + 0.5));
  }
  return out;
}

namespace {

uint32_t mixBits(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double quintic(double t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

int wrapInt(int a, int period) {
  a %= period;
  return a < 0 ? a + period : a;
}

}  // namespace

double hash01(int x, int y, uint32_t seed) {
  const uint32_t h = mixBits(static_cast<uint32_t>(x) * 0x9E3779B1u ^
                             mixBits(static_cast<uint32_t>(y) * 0x85EBCA77u ^ seed));
  // The top 24 hash bits times 2^-24 give 0 up to just below 1, never 1.
  return (h >> 8) * (1.0 / 16777216.0);
}

double hash01(int x, int y, int z, uint32_t seed) {
  // `z` is mixed into the y coordinate, so each z gives a different 2D lattice.
  return hash01(x, static_cast<int>(mixBits(static_cast<uint32_t>(y) ^ 0x27D4EB2Fu * z)), seed);
}

double periodicNoise(double x, double y, int period, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = quintic(x - fx), ty = quintic(y - fy);
  // Wrapping the corner indices makes the noise repeat: at x = period - 0.5 the corners are period
  // - 1 and 0.
  const int x0 = wrapInt(ix, period), x1 = wrapInt(ix + 1, period);
  const int y0 = wrapInt(iy, period), y1 = wrapInt(iy + 1, period);
  const double a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
  const double c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
  return dm::mix(dm::mix(a, b, tx), dm::mix(c, d, tx), ty);
}

double periodicFbm(double x, double y, int period, int octaves, double gain, uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Octave `o` uses seed + 101o, so octaves do not repeat one another; `period` doubles with the
    // frequency, so every octave tiles over the same distance.
    sum += weight * periodicNoise(x, y, period, seed + 101u * o);
    total += weight;
    weight *= gain;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  // Dividing by the summed weights keeps the range near 0..1; gain 0.5 over 3 octaves gives 1.75.
  return sum / total;
}

}  // namespace tools
