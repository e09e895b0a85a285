#include "host/tuvrik/video_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::tuvrik {

namespace {

// Enlargement: nearest pixels to 1000 rows, then linear to 960.
constexpr int SharpRows = VideoFrame::SourceHeight * 5;

// One component's share of Y', Cb and Cr for each 8-bit level, in 1/256 of
// an output step. BT.709: Y' = Kr R + Kg G + Kb B, Cb and Cr the scaled
// differences B - Y' and R - Y'; limited range puts Y' in 16..235 and the
// colour differences in 16..240 around 128.
struct ComponentTable {
  std::array<int32_t, 256> luma;
  std::array<int32_t, 256> blue;
  std::array<int32_t, 256> red;
};

struct ColourTables {
  ComponentTable r, g, b;
};

ColourTables makeColourTables() {
  constexpr double Kr = 0.2126;
  constexpr double Kb = 0.0722;
  constexpr double Kg = 1.0 - Kr - Kb;
  // Weights of R, G and B in Y', in B - Y' and in R - Y'.
  const double luma[3] = {Kr, Kg, Kb};
  const double blueDiff[3] = {-Kr, -Kg, 1.0 - Kb};
  const double redDiff[3] = {1.0 - Kr, -Kg, -Kb};
  const double lumaScale = 219.0 / 255.0;
  const double blueScale = 224.0 / 255.0 / (2.0 * (1.0 - Kb));
  const double redScale = 224.0 / 255.0 / (2.0 * (1.0 - Kr));
  ColourTables tables{};
  ComponentTable* components[3] = {&tables.r, &tables.g, &tables.b};
  for (int c = 0; c < 3; ++c) {
    for (int level = 0; level < 256; ++level) {
      auto units = [level](double weight) {
        return static_cast<int32_t>(std::lround(256.0 * weight * level));
      };
      components[c]->luma[level] = units(luma[c] * lumaScale);
      components[c]->blue[level] = units(blueDiff[c] * blueScale);
      components[c]->red[level] = units(redDiff[c] * redScale);
    }
  }
  return tables;
}

const ColourTables& colourTables() {
  static const ColourTables tables = makeColourTables();
  return tables;
}

// Weights of the mixed rows, in 1/4096: a result that is off by at most
// 1/8192 of the rows' difference, within 32 bits for two of them.
constexpr int WeightBits = 12;
constexpr int WeightOne = 1 << WeightBits;

// The mix of two source rows that output row y shows, in 1/(256 * 4096) of
// a step.
int32_t blend(const int32_t* row0, const int32_t* row1, int weight1, int x) {
  return row0[x] * (WeightOne - weight1) + row1[x] * weight1;
}

// Writes `value` `count` times from `out` on.
inline void repeat(uint8_t* out, uint8_t value, int count) {
  std::memset(out, value, count);
}

}  // namespace

int64_t framesDue(int64_t machineNs, int fps) {
  if (machineNs < 0 || fps <= 0) return 0;
  return machineNs * fps / 1'000'000'000 + 1;
}

VideoFrame::VideoFrame()
    : luma_(SourceWidth * SourceHeight),
      blue_(SourceWidth * SourceHeight),
      red_(SourceWidth * SourceHeight),
      frame_(Bytes) {
  // The centre of output row y lies at (y + 1/2) * 1000/960 - 1/2 in the
  // rows of the 1000-row picture; it mixes the two rows around it.
  for (int y = 0; y < Height; ++y) {
    const int numerator = (2 * y + 1) * SharpRows - Height;  // over 2 * Height
    const int sharp0 = numerator / (2 * Height);
    const int remainder = numerator % (2 * Height);
    const int sharp1 = std::min(sharp0 + 1, SharpRows - 1);
    RowBlend& row = rows_[y];
    row.row0 = sharp0 / 5;
    row.row1 = sharp1 / 5;
    row.weight1 = row.row0 == row.row1 ? 0 : (remainder * WeightOne + Height) / (2 * Height);
  }
  // Most rows repeat the one above them: those are copied.
  auto same = [](const RowBlend& a, const RowBlend& b) {
    return a.row0 == b.row0 && a.row1 == b.row1 && a.weight1 == b.weight1;
  };
  for (int y = 1; y < Height; ++y) lumaRepeats_[y] = same(rows_[y], rows_[y - 1]);
  // Two neighbouring output rows together show at most two source rows (they
  // span 2.08 rows of the 1000, less than a source row's 5): their mean is
  // one mix of two rows, weighing up to 2 * 4096.
  for (int y = 0; y < Height / 2; ++y) {
    const RowBlend& upper = rows_[2 * y];
    const RowBlend& lower = rows_[2 * y + 1];
    RowBlend& pair = chromaRows_[y];
    pair.row0 = upper.row0;
    pair.row1 = lower.row1;
    pair.weight1 = (pair.row1 == upper.row1 ? upper.weight1 : 0) +
                   (pair.row1 == lower.row0 ? WeightOne - lower.weight1 : 0) + lower.weight1;
    if (pair.row0 == pair.row1) pair.weight1 = 0;
    if (y > 0) chromaRepeats_[y] = same(pair, chromaRows_[y - 1]);
  }
}

void VideoFrame::convert(const uint32_t* pixels) {
  const ColourTables& t = colourTables();
  for (int i = 0; i < SourceWidth * SourceHeight; ++i) {
    const uint32_t p = pixels[i];
    const uint8_t r = static_cast<uint8_t>(p >> 16);
    const uint8_t g = static_cast<uint8_t>(p >> 8);
    const uint8_t b = static_cast<uint8_t>(p);
    luma_[i] = 16 * 256 + t.r.luma[r] + t.g.luma[g] + t.b.luma[b];
    blue_[i] = 128 * 256 + t.r.blue[r] + t.g.blue[g] + t.b.blue[b];
    red_[i] = 128 * 256 + t.r.red[r] + t.g.red[g] + t.b.red[b];
  }

  // Y': each source pixel four columns wide.
  uint8_t* out = frame_.data();
  for (int y = 0; y < Height; ++y) {
    if (lumaRepeats_[y]) {
      std::memcpy(out, out - Width, Width);
      out += Width;
      continue;
    }
    const RowBlend& row = rows_[y];
    const int32_t* row0 = &luma_[row.row0 * SourceWidth];
    const int32_t* row1 = &luma_[row.row1 * SourceWidth];
    for (int x = 0; x < SourceWidth; ++x, out += 4) {
      const int32_t value = blend(row0, row1, row.weight1, x);
      repeat(out, static_cast<uint8_t>((value + (1 << (WeightBits + 7))) >> (WeightBits + 8)), 4);
    }
  }

  // Cb and Cr: a sample for each two columns (half a source pixel) and each
  // two output rows, the mean of those two rows.
  for (const std::vector<int32_t>* plane : {&blue_, &red_}) {
    for (int y = 0; y < Height / 2; ++y) {
      if (chromaRepeats_[y]) {
        std::memcpy(out, out - Width / 2, Width / 2);
        out += Width / 2;
        continue;
      }
      const RowBlend& pair = chromaRows_[y];
      const int32_t* row0 = &(*plane)[pair.row0 * SourceWidth];
      const int32_t* row1 = &(*plane)[pair.row1 * SourceWidth];
      for (int x = 0; x < SourceWidth; ++x, out += 2) {
        const int32_t sum = row0[x] * (2 * WeightOne - pair.weight1) + row1[x] * pair.weight1;
        repeat(out, static_cast<uint8_t>((sum + (1 << (WeightBits + 8))) >> (WeightBits + 9)), 2);
      }
    }
  }
}

}  // namespace host::tuvrik
