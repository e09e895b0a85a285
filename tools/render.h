#pragma once
// A small sphere-tracing renderer for scenes given as signed distance
// functions, and the distance pieces the scenes are built from.

#include "tools/raster.h"

namespace tools {

struct Camera {
  Vec3 eye, forward, right, up;
  double halfHeight = 0.5;  // tan of half the vertical field of view
  double aspect = 4.0 / 3;  // width to height of the picture as shown
};

inline Camera lookAt(Vec3 eye, Vec3 target, double verticalFovDeg, double aspect) {
  Camera c;
  c.eye = eye;
  c.forward = normalize(target - eye);
  c.right = normalize(cross(c.forward, Vec3{0, 1, 0}));
  c.up = cross(c.right, c.forward);
  const double half = verticalFovDeg * dm::Pi / 360;
  c.halfHeight = dm::sin(half) / dm::cos(half);
  c.aspect = aspect;
  return c;
}

// Direction through (sx, sy), both -1..1 from the bottom left to the top right.
inline Vec3 rayDirection(const Camera& c, double sx, double sy) {
  return normalize(c.forward + c.right * (sx * c.halfHeight * c.aspect) +
                   c.up * (sy * c.halfHeight));
}

struct Hit {
  bool hit = false;
  double t = 0;
  int steps = 0;
};

template <typename Sdf>
Hit march(const Sdf& sdf, Vec3 origin, Vec3 dir, double maxDistance, int maxSteps = 120) {
  Hit h;
  double t = 0;
  for (int i = 0; i < maxSteps; ++i) {
    const double d = sdf(origin + dir * t);
    if (d < 0.0005 * (1 + t)) {
      h.hit = true;
      h.t = t;
      h.steps = i;
      return h;
    }
    t += d * 0.9;
    if (t > maxDistance) break;
  }
  h.t = t;
  return h;
}

template <typename Sdf>
Vec3 normalAt(const Sdf& sdf, Vec3 p) {
  const double e = 0.0008;
  return normalize({sdf(p + Vec3{e, 0, 0}) - sdf(p - Vec3{e, 0, 0}),
                    sdf(p + Vec3{0, e, 0}) - sdf(p - Vec3{0, e, 0}),
                    sdf(p + Vec3{0, 0, e}) - sdf(p - Vec3{0, 0, e})});
}

// Soft shadow toward a light: 0 in full shadow, 1 unshadowed.
template <typename Sdf>
double softShadow(const Sdf& sdf, Vec3 p, Vec3 toLight, double maxDistance, double k) {
  double result = 1;
  double t = 0.02;
  for (int i = 0; i < 48 && t < maxDistance; ++i) {
    const double d = sdf(p + toLight * t);
    if (d < 0.0005) return 0;
    const double s = k * d / t;
    if (s < result) result = s;
    t += d < 0.02 ? 0.02 : d;
  }
  return result;
}

// Ambient occlusion from a few samples along the normal.
template <typename Sdf>
double occlusion(const Sdf& sdf, Vec3 p, Vec3 n) {
  double occ = 0, weight = 1;
  for (int i = 1; i <= 5; ++i) {
    const double h = 0.03 * i;
    occ += (h - sdf(p + n * h)) * weight;
    weight *= 0.6;
  }
  return dm::clamp(1 - 3 * occ, 0.0, 1.0);
}

// Renders width x height pixels, each the average of ss x ss samples of
// shade(dir, sx, sy), sx and sy being -1..1 from the bottom left.
template <typename Shade>
Gray renderPicture(int width, int height, int ss, const Shade& shade) {
  Gray g(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int j = 0; j < ss; ++j) {
        for (int i = 0; i < ss; ++i) {
          const double sx = ((x + (i + 0.5) / ss) / width) * 2 - 1;
          const double sy = 1 - ((y + (j + 0.5) / ss) / height) * 2;
          sum += shade(sx, sy);
        }
      }
      g.at(x, y) = sum / (ss * ss);
    }
  }
  return g;
}

// Distance pieces.
inline double sdSphere(Vec3 p, double r) {
  return length(p) - r;
}
inline double sdBox(Vec3 p, Vec3 b) {
  const Vec3 q{std::fabs(p.x) - b.x, std::fabs(p.y) - b.y, std::fabs(p.z) - b.z};
  const Vec3 outside{q.x > 0 ? q.x : 0, q.y > 0 ? q.y : 0, q.z > 0 ? q.z : 0};
  const double inside = std::fmin(std::fmax(q.x, std::fmax(q.y, q.z)), 0.0);
  return length(outside) + inside;
}
inline double sdTorus(Vec3 p, double major, double minor) {
  const double qx = std::sqrt(p.x * p.x + p.z * p.z) - major;
  return std::sqrt(qx * qx + p.y * p.y) - minor;
}
inline double sdCapsule(Vec3 p, Vec3 a, Vec3 b, double r) {
  const Vec3 pa = p - a, ba = b - a;
  const double h = dm::clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}
inline double smoothMin(double a, double b, double k) {
  const double h = dm::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return dm::mix(b, a, h) - k * h * (1 - h);
}
// Distance in the plane to a segment.
inline double segment2(double px, double py, double ax, double ay, double bx, double by) {
  const double pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  const double h = dm::clamp((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.0, 1.0);
  const double dx = pax - bax * h, dy = pay - bay * h;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace tools
