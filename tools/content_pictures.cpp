// The full-screen pictures: the group's logo in chrome relief, a lit still
// life, a mask, and the strobe-lit wheel of the picture cycle. (The
// landscape is drawn with the terrain renderer, in content_terrain.cpp.)
#include "tools/content.h"
#include "tools/quantize.h"
#include "tools/render.h"

namespace tools {

namespace {

constexpr double ScreenAspect = 4.0 / 3;

// --- The logo -------------------------------------------------------------

// Distance to the strokes of Z, O, L and M, in letter units (a letter is 1
// wide and 1.4 tall, y downward), letters 1.45 apart.
double logoDistance(double x, double y) {
  constexpr double Stroke = 0.15;
  double d = 1e9;
  auto seg = [&](double ox, double ax, double ay, double bx, double by) {
    d = std::fmin(d, segment2(x, y, ox + ax, ay, ox + bx, by) - Stroke);
  };
  // Z
  seg(0, 0, 0, 1, 0);
  seg(0, 1, 0, 0, 1.4);
  seg(0, 0, 1.4, 1, 1.4);
  // O: the outline of a rounded box.
  {
    const double ox = 1.45 + 0.5, oy = 0.7;
    const double r = 0.42;
    const double qx = std::fabs(x - ox) - (0.5 - r), qy = std::fabs(y - oy) - (0.7 - r);
    const double outside = std::sqrt(std::fmax(qx, 0.0) * std::fmax(qx, 0.0) +
                                     std::fmax(qy, 0.0) * std::fmax(qy, 0.0));
    const double box = outside + std::fmin(std::fmax(qx, qy), 0.0) - r;
    d = std::fmin(d, std::fabs(box) - Stroke);
  }
  // L
  seg(2.9, 0, 0, 0, 1.4);
  seg(2.9, 0, 1.4, 1, 1.4);
  // M
  seg(4.35, 0, 1.4, 0, 0);
  seg(4.35, 0, 0, 0.5, 0.85);
  seg(4.35, 0.5, 0.85, 1, 0);
  seg(4.35, 1, 0, 1, 1.4);
  return d;
}

}  // namespace

Levels pictureLogo() {
  // Screen pixels to letter units; the logo is centred a little above the
  // middle, with its mirror image on a dark floor below.
  constexpr int Ss = 2;
  constexpr double Unit = 52;  // pixels per letter unit across
  const double logoWidth = 5.35, logoHeight = 1.4;
  const double left = 160 - logoWidth / 2 * Unit;
  const double top = 78 - logoHeight / 2 * Unit / 1.2;
  const double bevel = 0.11;
  auto height = [&](double lx, double ly) {
    const double d = logoDistance(lx, ly);
    const double inside = dm::clamp(-d / bevel, 0.0, 1.0);
    return inside * inside * (3 - 2 * inside);
  };
  auto shade = [&](double px, double py, bool mirrored) {
    const double lx = (px - left) / Unit;
    const double ly = (py - top) / (Unit / 1.2);
    const double h = height(lx, ly);
    if (h <= 0) return -1.0;
    const double e = 0.01;
    const double gx = (height(lx + e, ly) - height(lx - e, ly)) / (2 * e);
    const double gy = (height(lx, ly + e) - height(lx, ly - e)) / (2 * e);
    const Vec3 n = normalize({-gx * 0.12, (mirrored ? gy : -gy) * 0.12, 1});
    // Chrome: the reflected ray looks up a sky with a bright band over a
    // dark horizon and a warm floor, so the flat faces split in two tones.
    const Vec3 view{0, 0, -1};
    const Vec3 r = reflect(view, n);
    const double elevation = r.y + 0.25 * (ly / logoHeight - 0.5) * (mirrored ? -1 : 1);
    double env;
    if (elevation > 0) {
      env = 0.55 + 0.45 * dm::smoothstep(0.0, 0.5, elevation);
    } else {
      env = 0.12 + 0.35 * dm::smoothstep(-0.6, 0.0, elevation);
    }
    const Vec3 light = normalize({-0.5, 0.6, 0.7});
    const double spec = dm::pow(std::fmax(0.0, dot(reflect(Vec3{0, 0, -1}, n), light)), 30);
    const double bevelLight = 0.25 * std::fmax(0.0, dot(n, light)) * (1 - h);
    return dm::clamp(env * 0.85 + 0.6 * spec + bevelLight, 0.0, 1.0);
  };
  const double floorY = top + logoHeight * Unit / 1.2 + 14;
  Gray g(PictureWidth * Ss, PictureHeight * Ss);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const double px = (x + 0.5) / Ss, py = (y + 0.5) / Ss;
      // Background: a soft glow behind the letters fading to black.
      const double gx = (px - 160) / 170, gy = (py - 80) / 110;
      double v = 0.30 * dm::exp(-2.2 * (gx * gx + gy * gy));
      if (py > floorY) {
        // Floor: darker, with the mirrored logo fading away from its foot.
        const double depth = (py - floorY) / (200 - floorY);
        v = 0.05 + 0.10 * (1 - depth) * dm::exp(-3 * gx * gx);
        const double my = 2 * floorY - py - 14;
        const double m = shade(px, my, true);
        if (m >= 0) v = dm::mix(v, m * 0.55, 0.75 * (1 - depth) * (1 - depth));
      } else {
        // The letters' shadow, cast down and to the right.
        const double sd = logoDistance((px - 6 - left) / Unit, (py - 7 - top) / (Unit / 1.2));
        v *= 0.35 + 0.65 * dm::smoothstep(-0.05, 0.2, sd);
        const double s = shade(px, py, false);
        if (s >= 0) v = s;
      }
      g.at(x, y) = v;
    }
  }
  return fitPicture(downsample(g, Ss), 16'198);
}

// --- The still life -------------------------------------------------------

namespace {

double sceneSdf(Vec3 p) {
  const double floorPlane = p.y + 1;
  const double ball = sdSphere(p - Vec3{-0.2, 0, 0.3}, 1);
  const Vec3 tp = rotateX(rotateY(p - Vec3{1.75, -0.15, -0.6}, 0.6), 1.2);
  const double ring = sdTorus(tp, 0.62, 0.2);
  const double small = sdSphere(p - Vec3{-1.85, -0.55, -0.9}, 0.45);
  const Vec3 bp = rotateY(p - Vec3{-2.4, -0.25, 1.6}, 0.5);
  const double box = sdBox(bp, {0.5, 0.75, 0.5}) - 0.06;
  return std::fmin(std::fmin(floorPlane, ball), std::fmin(std::fmin(ring, small), box));
}

}  // namespace

Levels pictureScene() {
  const Camera cam = lookAt({0.6, 1.5, -5.6}, {0, -0.2, 0}, 42, ScreenAspect);
  const Vec3 light = normalize({-0.6, 0.9, -0.45});
  auto sky = [](Vec3 d) { return 0.10 + 0.35 * dm::clamp(d.y * 1.5 + 0.2, 0.0, 1.0); };
  auto shadeRay = [&](Vec3 origin, Vec3 dir, int bounces, auto& self) -> double {
    const Hit h = march(sceneSdf, origin, dir, 30);
    if (!h.hit) return sky(dir);
    const Vec3 p = origin + dir * h.t;
    const Vec3 n = normalAt(sceneSdf, p);
    const double shadow = softShadow(sceneSdf, p + n * 0.01, light, 12, 10);
    const double ao = occlusion(sceneSdf, p, n);
    const double diffuse = std::fmax(0.0, dot(n, light)) * shadow;
    const double spec = dm::pow(std::fmax(0.0, dot(reflect(dir, n), light)), 40) * shadow;
    const bool isFloor = p.y < -0.99;
    if (isFloor) {
      // A floor that fades into the dark, with the soft shadows on it.
      const double fade = dm::exp(-0.018 * (p.x * p.x + (p.z - 1) * (p.z - 1)));
      return (0.06 + 0.55 * diffuse * fade) * ao;
    }
    // The big ball is chrome, the rest a satin glaze.
    const bool chrome = sdSphere(p - Vec3{-0.2, 0, 0.3}, 1) < 0.01;
    double base = 0.08 * ao + 0.62 * diffuse + 0.55 * spec;
    if (chrome && bounces > 0) {
      const Vec3 r = reflect(dir, n);
      const double mirror = self(p + n * 0.01, r, bounces - 1, self);
      base = 0.25 * base + 0.8 * mirror + 0.4 * spec;
    }
    return base;
  };
  Gray g = renderPicture(PictureWidth, PictureHeight, 2, [&](double sx, double sy) {
    return shadeRay(cam.eye, rayDirection(cam, sx, sy), 1, shadeRay);
  });
  return fitPicture(g, 16'187);
}

// --- The mask -------------------------------------------------------------

namespace {

double sdEllipsoid(Vec3 p, Vec3 r) {
  const double k0 = length({p.x / r.x, p.y / r.y, p.z / r.z});
  const double k1 = length({p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)});
  return k0 * (k0 - 1) / k1;
}

double maskSdf(Vec3 p) {
  const Vec3 q{std::fabs(p.x), p.y, p.z};
  double face = sdEllipsoid(p, {0.78, 1.02, 0.62});
  // Hollow shell: only the front half, open at the back.
  face = std::fmax(face, -sdEllipsoid(p - Vec3{0, 0, 0.1}, {0.7, 0.94, 0.6}));
  face = std::fmax(face, p.z - 0.05);
  // Brow ridge and nose, then the eyes and the mouth cut through.
  face = smoothMin(face, sdEllipsoid(q - Vec3{0.3, 0.32, -0.52}, {0.26, 0.08, 0.12}), 0.08);
  face = smoothMin(face, sdCapsule(p, {0, 0.22, -0.6}, {0, -0.18, -0.72}, 0.075), 0.07);
  face = std::fmax(face, -sdEllipsoid(q - Vec3{0.3, 0.14, -0.55}, {0.17, 0.085, 0.5}));
  face = std::fmax(face, -sdEllipsoid(p - Vec3{0, -0.48, -0.5}, {0.22, 0.035, 0.5}));
  return face;
}

}  // namespace

Levels pictureMask() {
  const Camera cam = lookAt({0, 0.1, -3.3}, {0, -0.02, 0}, 40, ScreenAspect);
  const Vec3 key = normalize({-0.8, 0.5, -0.6});
  const Vec3 rim = normalize({0.9, 0.2, 0.5});
  Gray g = renderPicture(PictureWidth, PictureHeight, 2, [&](double sx, double sy) {
    const Vec3 dir = rayDirection(cam, sx, sy);
    const Hit h = march(maskSdf, cam.eye, dir, 8);
    // Behind the mask, a faint halo.
    const double halo = 0.16 * dm::exp(-2.5 * (sx * sx * 1.6 + sy * sy));
    if (!h.hit) return halo;
    const Vec3 p = cam.eye + dir * h.t;
    const Vec3 n = normalAt(maskSdf, p);
    const double ao = occlusion(maskSdf, p, n);
    const double diffuse = std::fmax(0.0, dot(n, key));
    const double spec = dm::pow(std::fmax(0.0, dot(reflect(dir, n), key)), 22);
    const double edge = dm::pow(1 - std::fabs(dot(n, dir)), 3) * std::fmax(0.0, dot(n, rim) + 0.3);
    return 0.05 + (0.7 * diffuse + 0.5 * spec) * ao + 0.35 * edge;
  });
  return fitPicture(g, 8'547);
}

// --- The wheel of the picture cycle ----------------------------------------

namespace {

// A cog of eight teeth in the x-y plane, 0.35 thick, with five round holes.
double cogSdf(Vec3 p) {
  const double bound = length(p) - 1.25;
  if (bound > 0.1) return bound;
  const double r = std::sqrt(p.x * p.x + p.y * p.y);
  const double a = dm::atan2(p.y, p.x);
  const double tooth = dm::smoothstep(-0.35, 0.35, dm::sin(8 * a));
  const double outline = r - (1.0 + 0.2 * tooth);
  double flat = std::fmax(outline * 0.45, 0.28 - r);  // a ring with a hub hole
  // Five lightening holes between hub and rim.
  for (int k = 0; k < 5; ++k) {
    const double ha = dm::TwoPi * k / 5 + 0.3;
    const double hx = p.x - 0.62 * dm::cos(ha), hy = p.y - 0.62 * dm::sin(ha);
    flat = std::fmax(flat, 0.19 - std::sqrt(hx * hx + hy * hy));
  }
  const double slab = std::fabs(p.z) - 0.17;
  const double body = std::fmax(flat, slab);
  const double hub = std::fmax(std::fabs(r - 0.27) - 0.06, std::fabs(p.z) - 0.3);
  return std::fmin(body, hub) - 0.02;
}

}  // namespace

Levels pictureWheel(int phase) {
  // The wheel turns an eighth of a tooth step per picture, so the four
  // pictures make one seamless turn of a tooth; the light flickers like a
  // strobe, brightest in the second and fourth, almost out in the third.
  static const double Light[4] = {0.55, 1.0, 0.16, 0.9};
  static const size_t Budget[4] = {9'238, 19'238, 3'023, 20'402};
  const double spin = phase * (dm::TwoPi / 8) / 4;
  const Camera cam = lookAt({0, 0.6, -3.4}, {0, -0.05, 0}, 44, ScreenAspect);
  const Vec3 light = normalize({-0.5, 0.8, -0.7});
  auto sdf = [spin](Vec3 p) {
    const Vec3 q = rotateZ(rotateX(p, 0.5), spin);
    return cogSdf(q);
  };
  const double power = Light[phase];
  Gray g = renderPicture(PictureWidth, PictureHeight, 2, [&](double sx, double sy) {
    const Vec3 dir = rayDirection(cam, sx, sy);
    const Hit h = march(sdf, cam.eye, dir, 8, 160);
    const double glow = 0.22 * power * dm::exp(-1.6 * (sx * sx + sy * sy * 1.5));
    if (!h.hit) return glow;
    const Vec3 p = cam.eye + dir * h.t;
    const Vec3 n = normalAt(sdf, p);
    const double diffuse = std::fmax(0.0, dot(n, light));
    const double spec = dm::pow(std::fmax(0.0, dot(reflect(dir, n), light)), 28);
    const double fill = 0.3 * std::fmax(0.0, -dot(n, dir));
    return power * (0.06 + 0.6 * diffuse + 0.5 * spec + fill);
  });
  return fitPicture(g, Budget[phase]);
}

}  // namespace tools
