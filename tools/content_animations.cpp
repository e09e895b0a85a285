// The 78x48 animations. Each is one period of a motion, so the key frame
// that follows the last frame continues it without a jump.
#include "tools/content.h"
#include "tools/quantize.h"
#include "tools/render.h"

namespace tools {

namespace {

// 78x48 enlarged to 312x192 of the 4:3 screen.
constexpr double AnimAspect = (312.0 / 320 * 4) / (192.0 / 200 * 3);
constexpr int Ss = 2;

template <typename Shade>
Gray renderFrame(const Shade& shade) {
  return renderPicture(AnimWidth, AnimHeight, Ss, shade);
}

}  // namespace

// --- Water ------------------------------------------------------------------

std::vector<Levels> animationWater() {
  // Rings spread from three points on a still pool under a low moon; the
  // surface mirrors the sky, brightest toward the moon.
  constexpr int Frames = 48;
  const Camera cam = lookAt({0, 2.6, -3.4}, {0, 0, 1.8}, 46, AnimAspect);
  const Vec3 moon = normalize({0.25, 0.32, 1});
  const double sources[3][3] = {{-0.9, 0.6, 0}, {1.3, 2.4, 2.1}, {-0.2, -1.4, 4.2}};
  auto sky = [&](Vec3 d) {
    const double m = dot(d, moon);
    return 0.12 + 0.5 * dm::clamp(1 - d.y * 1.6, 0.0, 1.0) + 1.1 * dm::pow(std::fmax(0.0, m), 40);
  };
  std::vector<Gray> frames;
  for (int f = 0; f < Frames; ++f) {
    const double phase = dm::TwoPi * f / Frames;
    auto height = [&](double x, double z) {
      double h = 0;
      for (const auto& s : sources) {
        const double r = std::sqrt((x - s[0]) * (x - s[0]) + (z - s[1]) * (z - s[1]));
        h += 0.07 * dm::sin(7 * r - phase - s[2]) * dm::exp(-0.4 * r);
      }
      return h;
    };
    frames.push_back(renderFrame([&](double sx, double sy) {
      const Vec3 dir = rayDirection(cam, sx, sy);
      if (dir.y >= -0.001) return sky(dir);
      const double t = -cam.eye.y / dir.y;
      const Vec3 p = cam.eye + dir * t;
      const double e = 0.02;
      const double gx = (height(p.x + e, p.z) - height(p.x - e, p.z)) / (2 * e);
      const double gz = (height(p.x, p.z + e) - height(p.x, p.z - e)) / (2 * e);
      const Vec3 n = normalize({-gx, 1, -gz});
      const Vec3 r = reflect(dir, n);
      const double cosi = std::fabs(dot(dir, n));
      const double fresnel = 0.08 + 0.92 * dm::pow(1 - cosi, 4);
      const double deep = 0.08 + 0.08 * dm::exp(-0.1 * t);
      const double v = dm::mix(deep, sky(r), fresnel);
      return v * dm::exp(-0.015 * t * t * 0.2);
    }));
  }
  return fitAnimation(frames, 126'442);
}

// --- Gyroscope --------------------------------------------------------------

std::vector<Levels> animationKnot() {
  // Three nested rings turning about different axes around a glowing core.
  // Each ring half-turns a whole number of times per loop, which brings it
  // back to its own shape.
  constexpr int Frames = 40;
  const Camera cam = lookAt({0, 0.7, -3.6}, {0, 0, 0}, 42, AnimAspect);
  const Vec3 light = normalize({-0.6, 0.8, -0.5});
  std::vector<Gray> frames;
  for (int f = 0; f < Frames; ++f) {
    const double a = dm::Pi * f / Frames;
    auto sdf = [a](Vec3 p) {
      const Vec3 p1 = rotateX(p, a);
      const double outer = sdTorus(p1, 1.0, 0.085);
      const Vec3 p2 = rotateZ(p1, 2 * a + 0.5);
      const double middle = sdTorus(p2, 0.76, 0.085);
      const Vec3 p3 = rotateX(p2, -3 * a + 1.0);
      const double inner = sdTorus(p3, 0.52, 0.085);
      return std::fmin(std::fmin(outer, middle), std::fmin(inner, sdSphere(p, 0.26)));
    };
    frames.push_back(renderFrame([&](double sx, double sy) {
      const Vec3 dir = rayDirection(cam, sx, sy);
      const Hit h = march(sdf, cam.eye, dir, 8);
      const double glow = 0.18 * dm::exp(-3.5 * (sx * sx + sy * sy));
      if (!h.hit) return glow;
      const Vec3 p = cam.eye + dir * h.t;
      const Vec3 n = normalAt(sdf, p);
      if (length(p) < 0.27) return 0.75 + 0.25 * std::fmax(0.0, dot(n, light));
      const double diffuse = std::fmax(0.0, dot(n, light));
      const double spec = dm::pow(std::fmax(0.0, dot(reflect(dir, n), light)), 20);
      const double core = 0.35 * std::fmax(0.0, dot(n, normalize(p * -1)));
      return 0.06 + 0.6 * diffuse + 0.5 * spec + core;
    }));
  }
  return fitAnimation(frames, 49'642);
}

// --- Blobs ------------------------------------------------------------------

std::vector<Levels> animationBlobs() {
  // Five drops of quicksilver circle each other, merge and part.
  constexpr int Frames = 40;
  const Camera cam = lookAt({0, 0.4, -4.2}, {0, 0, 0}, 40, AnimAspect);
  const Vec3 light = normalize({-0.5, 0.7, -0.6});
  const int freq[5][3] = {{1, 2, 1}, {2, 1, 1}, {1, 1, 2}, {3, 2, 1}, {1, 3, 2}};
  const double radius[5] = {0.55, 0.45, 0.5, 0.35, 0.4};
  std::vector<Gray> frames;
  for (int f = 0; f < Frames; ++f) {
    const double t = dm::TwoPi * f / Frames;
    Vec3 centres[5];
    for (int i = 0; i < 5; ++i) {
      centres[i] = {0.9 * dm::sin(freq[i][0] * t + i * 1.3),
                    0.5 * dm::sin(freq[i][1] * t + i * 2.1),
                    0.5 * dm::cos(freq[i][2] * t + i * 0.7)};
    }
    auto sdf = [&](Vec3 p) {
      double d = sdSphere(p - centres[0], radius[0]);
      for (int i = 1; i < 5; ++i) d = smoothMin(d, sdSphere(p - centres[i], radius[i]), 0.35);
      return d;
    };
    frames.push_back(renderFrame([&](double sx, double sy) {
      const Vec3 dir = rayDirection(cam, sx, sy);
      const Hit h = march(sdf, cam.eye, dir, 10);
      if (!h.hit) return 0.0;
      const Vec3 p = cam.eye + dir * h.t;
      const Vec3 n = normalAt(sdf, p);
      const Vec3 r = reflect(dir, n);
      // Quicksilver: a studio of a bright top light and a dim floor.
      const double env = 0.1 + 0.55 * dm::smoothstep(-0.2, 0.8, r.y);
      const double spec = dm::pow(std::fmax(0.0, dot(r, light)), 30);
      const double diffuse = std::fmax(0.0, dot(n, light));
      return 0.15 * diffuse + 0.75 * env + 0.7 * spec;
    }));
  }
  return fitAnimation(frames, 49'009);
}

// --- Runner -----------------------------------------------------------------

std::vector<Levels> animationRunner() {
  // A figure of rounded limbs running on the spot, seen from three quarters.
  constexpr int Frames = 56;
  const Camera cam = lookAt({-2.6, 1.2, -1.45}, {0, 0.88, 0}, 40, AnimAspect);
  const Vec3 light = normalize({-0.4, 0.9, -0.6});
  const Vec3 rim = normalize({0.8, 0.3, 0.6});
  std::vector<Gray> frames;
  for (int f = 0; f < Frames; ++f) {
    const double phi = dm::TwoPi * f / Frames;
    const double bob = 0.05 * dm::cos(2 * phi);
    const Vec3 hip{0, 1.0 + bob, 0};
    const Vec3 neck = hip + Vec3{0, 0.62, 0.12};
    auto limb = [](Vec3 root, double swing, double bend, double upper, double lower, bool leg) {
      // Swing forward (+z) about the x axis; the lower part bends back for
      // a leg, forward for an arm.
      const Vec3 joint = root + Vec3{0, -upper * dm::cos(swing), upper * dm::sin(swing)};
      const double second = leg ? swing - bend : swing + bend;
      const Vec3 end = joint + Vec3{0, -lower * dm::cos(second), lower * dm::sin(second)};
      return std::pair<Vec3, Vec3>{joint, end};
    };
    struct Part {
      Vec3 a, b;
      double r;
    };
    std::vector<Part> parts;
    for (int side = 0; side < 2; ++side) {
      const double s = side == 0 ? 1 : -1;
      const double p = phi + (side == 0 ? 0 : dm::Pi);
      const Vec3 hipJoint = hip + Vec3{0.13 * s, 0, 0};
      const double thigh = 0.65 * dm::sin(p);
      const double knee = 0.25 + 0.75 * std::fmax(0.0, dm::sin(p + 1.2));
      const auto [k, foot] = limb(hipJoint, thigh, knee, 0.46, 0.46, true);
      parts.push_back({hipJoint, k, 0.085});
      parts.push_back({k, foot, 0.07});
      const Vec3 shoulder = neck + Vec3{0.2 * s, -0.05, 0};
      const auto [elbow, hand] = limb(shoulder, -0.7 * dm::sin(p), 1.3, 0.3, 0.3, false);
      parts.push_back({shoulder, elbow, 0.06});
      parts.push_back({elbow, hand, 0.05});
    }
    parts.push_back({hip, neck, 0.15});
    const Vec3 head = neck + Vec3{0, 0.24, 0.05};
    auto sdf = [&](Vec3 q) {
      double d = sdSphere(q - head, 0.13);
      for (const Part& part : parts) d = smoothMin(d, sdCapsule(q, part.a, part.b, part.r), 0.05);
      return d;
    };
    frames.push_back(renderFrame([&](double sx, double sy) {
      const Vec3 dir = rayDirection(cam, sx, sy);
      // A pool of light on the floor under the runner.
      double v = 0;
      if (dir.y < 0) {
        const Vec3 g = cam.eye + dir * (-cam.eye.y / dir.y);
        v = 0.22 * dm::exp(-1.6 * (g.x * g.x + g.z * g.z));
      }
      const Hit h = march(sdf, cam.eye, dir, 8);
      if (!h.hit) return v;
      const Vec3 p = cam.eye + dir * h.t;
      const Vec3 n = normalAt(sdf, p);
      const double diffuse = std::fmax(0.0, dot(n, light));
      const double edge =
          dm::pow(1 - std::fabs(dot(n, dir)), 2) * std::fmax(0.0, dot(n, rim) + 0.2);
      return 0.12 + 0.7 * diffuse + 0.6 * edge;
    }));
  }
  return fitAnimation(frames, 85'392);
}

// --- Spokes -----------------------------------------------------------------

std::vector<Levels> animationSpokes() {
  // A wheel of soft light with six spokes behind the gear, a sixth of a turn
  // per loop. Small and smooth: its bytes are also the top of a texture.
  constexpr int Frames = 4;
  std::vector<Gray> frames;
  for (int f = 0; f < Frames; ++f) {
    const double spin = dm::TwoPi / 6 * f / Frames;
    frames.push_back(renderFrame([&](double sx, double sy) {
      const double x = sx * AnimAspect * 1.4, y = sy * 1.4;
      const double r = std::sqrt(x * x + y * y);
      const double a = dm::atan2(y, x) - spin;
      const double spoke = dm::pow(0.5 + 0.5 * dm::cos(6 * a), 2);
      const double wheel = dm::exp(-8 * (r - 0.75) * (r - 0.75) / 0.05);
      const double hub = dm::exp(-r * r * 30);
      return 0.85 * (spoke * dm::smoothstep(0.95, 0.2, r) * 0.8 + wheel * 0.7 + hub);
    }));
  }
  return fitAnimation(frames, 2'205);
}

}  // namespace tools
