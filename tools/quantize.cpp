/*
 * Turns grey pictures into 0..15 levels that code in few runs. quantizeHeld rounds a pixel only
 * when it leaves the current run's level by more than half a level plus `hold`. quantizeFrames
 * also tests each pixel against the previous frame. Each fit function walks Ladder from its finest
 * rung to its coarsest, re-quantizes, measures the coded size and returns the first rung that
 * fits, or else the last rung.
 */
#include "tools/quantize.h"

#include <cmath>

#include "tools/run_length.h"

namespace tools {

namespace {

// From the finest to the coarsest: ordered dither of decreasing strength
// (smooth gradients, no contour bands), then no dither, then holds of
// increasing width.
struct Rung {
  // `dither` is the dither amplitude in level units, given to dithered(); `hold` is the extra
  // slack, in levels, given to within().
  double dither, hold;
};
constexpr Rung Ladder[] = {{0.9, 0},  {0.7, 0}, {0.5, 0},  {0.3, 0}, {0, 0},   {0, 0.15}, {0, 0.3},
                           {0, 0.45}, {0, 0.6}, {0, 0.75}, {0, 0.9}, {0, 1.1}, {0, 1.3},  {0, 1.6}};

// The 4x4 ordered-dither thresholds, -0.5..0.5.
double bayer(size_t i, int width) {
  static const int M[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
  // Cells 0..15 map to -0.46875..0.46875; `i` is split into x and y by the picture width.
  return (M[y & 3][x & 3] + 0.5) / 16 - 0.5;
}

Gray dithered(const Gray& g, double strength) {
  if (strength == 0) return g;
  Gray d = g;
  // Dividing by 15 converts levels to 0..1 units, so strength 0.9 moves a pixel by at most about
  // 0.42 of a level.
  for (size_t i = 0; i < d.v.size(); ++i) d.v[i] += strength * bayer(i, g.width) / 15;
  return d;
}

int nearestLevel(double x) {
  // Example: 0.5 gives 7.5 + 0.5 = 8. The clamp keeps every result in 0..15.
  const int v = static_cast<int>(std::floor(dm::clamp(x, 0.0, 1.0) * 15 + 0.5));
  return v;
}

bool within(double x, int level, double hold) {
  // With hold 0 this is plain rounding, except that a tie stays put: 0.5 is 7.5, which is exactly
  // 0.5 from level 7.
  return std::fabs(dm::clamp(x, 0.0, 1.0) * 15 - level) <= 0.5 + hold;
}

}  // namespace

Levels quantizeHeld(const Gray& g, double hold) {
  Levels out(g.v.size());
  // -1 forces the first pixel to round. Later runs carry across row ends, since `i` runs over the
  // whole picture.
  int current = -1;
  for (size_t i = 0; i < g.v.size(); ++i) {
    const double x = g.v[i];
    if (current < 0 || !within(x, current, hold)) current = nearestLevel(x);
    out[i] = static_cast<int8_t>(current);
  }
  return out;
}

Levels fitPicture(const Gray& g, size_t budget) {
  Levels best;
  for (const Rung& rung : Ladder) {
    best = quantizeHeld(dithered(g, rung.dither), rung.hold);
    // The 5 bytes are the picture resource header: three unread bytes plus the 16-bit pixel count.
    if (encodedBytes(best) + 5 <= budget) return best;
  }
  return best;
}

std::vector<Levels> quantizeFrames(const std::vector<Gray>& frames, double hold) {
  std::vector<Levels> out;
  for (size_t f = 0; f < frames.size(); ++f) {
    if (f == 0) {
      out.push_back(quantizeHeld(frames[0], hold));
      continue;
    }
    const Levels& before = out.back();
    Levels now(frames[f].v.size());
    // runDelta is `before - level` at the previous pixel. Example: a pixel went from 7 to 5 (delta
    // 2), so a next pixel of 8 is first tried at 6, extending the same difference run.
    int8_t runDelta = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      const double x = frames[f].v[i];
      // Prefer continuing the difference run of the row, then the old level.
      const int continued = before[i] - runDelta;
      int level;
      if (continued >= 0 && continued <= 15 && within(x, continued, hold)) {
        level = continued;
      } else if (within(x, before[i], hold)) {
        level = before[i];
      } else {
        level = nearestLevel(x);
      }
      now[i] = static_cast<int8_t>(level);
      runDelta = static_cast<int8_t>(before[i] - level);
    }
    out.push_back(std::move(now));
  }
  return out;
}

std::vector<Levels> fitAnimation(const std::vector<Gray>& frames, size_t budget) {
  std::vector<Levels> best;
  for (const Rung& rung : Ladder) {
    std::vector<Gray> d;
    for (const Gray& g : frames) d.push_back(dithered(g, rung.dither));
    best = quantizeFrames(d, rung.hold);
    // Here the budget covers the whole animation resource, header and offsets included.
    if (animationResource(best).size() <= budget) return best;
  }
  return best;
}

std::vector<Levels> fitSequence(const std::vector<Gray>& images, size_t budget) {
  std::vector<Levels> best;
  for (const Rung& rung : Ladder) {
    best.clear();
    size_t bytes = 0;
    for (const Gray& g : images) {
      best.push_back(quantizeHeld(dithered(g, rung.dither), rung.hold));
      bytes += encodedBytes(best.back());
    }
    // Only the run bytes count against a sequence budget, not any offset table.
    if (bytes <= budget) return best;
  }
  return best;
}

}  // namespace tools
