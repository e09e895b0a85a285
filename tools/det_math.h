#pragma once
// Elementary functions built only from IEEE additions, multiplications,
// divisions and square roots, so the content comes out bit for bit the same
// whatever maths library the build machine has. Accurate to about 1e-9,
// far finer than the 16 levels the pictures are stored in.

#include <cmath>
#include <cstdint>

namespace tools::dm {

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double TwoPi = 2 * Pi;

inline double clamp(double x, double lo, double hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}
inline double mix(double a, double b, double t) {
  return a + (b - a) * t;
}
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// sin on [-pi/2, pi/2] by its series; the rest by symmetry.
inline double sinReduced(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k <= 10; ++k) {
    term *= -x2 / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

inline double sin(double x) {
  x -= TwoPi * std::floor(x / TwoPi + 0.5);  // -pi..pi
  if (x > Pi / 2) x = Pi - x;
  if (x < -Pi / 2) x = -Pi - x;
  return sinReduced(x);
}

inline double cos(double x) {
  return sin(x + Pi / 2);
}

// atan by halving the argument until the series converges fast.
inline double atan(double x) {
  const bool negative = x < 0;
  if (negative) x = -x;
  const bool inverted = x > 1;
  if (inverted) x = 1 / x;
  x = x / (1 + std::sqrt(1 + x * x));
  x = x / (1 + std::sqrt(1 + x * x));
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k <= 12; ++k) {
    term *= -x2;
    sum += term / (2 * k + 1);
  }
  double r = 4 * sum;
  if (inverted) r = Pi / 2 - r;
  return negative ? -r : r;
}

inline double atan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  if (std::fabs(x) >= std::fabs(y)) {
    const double a = atan(y / x);
    if (x > 0) return a;
    return y >= 0 ? a + Pi : a - Pi;
  }
  const double a = Pi / 2 - atan(x / y);
  return y >= 0 ? a : a - Pi;
}

inline double exp(double x) {
  if (x < -700) return 0;
  if (x > 700) x = 700;
  const double ln2 = 0.69314718055994530942;
  const double k = std::floor(x / ln2 + 0.5);
  const double r = x - k * ln2;
  double term = 1;
  double sum = 1;
  for (int n = 1; n <= 16; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

inline double log(double x) {
  int e = 0;
  const double m = std::frexp(x, &e);  // 0.5..1
  const double z = (m - 1) / (m + 1);
  const double z2 = z * z;
  double term = z;
  double sum = z;
  for (int k = 1; k <= 20; ++k) {
    term *= z2;
    sum += term / (2 * k + 1);
  }
  return 2 * sum + e * 0.69314718055994530942;
}

inline double pow(double a, double b) {
  return a <= 0 ? 0 : exp(b * log(a));
}

}  // namespace tools::dm
