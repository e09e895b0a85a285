#include "tools/pack_format.h"

#include <stdexcept>

#include "tools/run_length.h"

namespace tools {

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t get32(std::span<const uint8_t> b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("header reaches past the resource");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void checkLevels(std::span<const int8_t> levels, const char* what) {
  for (int8_t v : levels) {
    if (v < 0 || v > 15)
      throw std::invalid_argument(std::string(what) + " holds a value outside 0..15");
  }
}

Levels decodeExact(std::span<const uint8_t> stream, size_t count, const std::string& what) {
  Levels out(count);
  if (decodeRuns(stream, out) == 0) throw std::runtime_error(what + ": runs do not add up");
  return out;
}

}  // namespace

std::vector<uint8_t> pictureResource(std::span<const int8_t> levels) {
  checkLevels(levels, "picture");
  std::vector<uint8_t> b = {'Z', 'L', 'M', static_cast<uint8_t>(levels.size() & 0xFF),
                            static_cast<uint8_t>(levels.size() >> 8)};
  encodeRuns(levels, b);
  return b;
}

std::vector<uint8_t> animationResource(const std::vector<Levels>& frames) {
  const size_t count = frames.size();
  std::vector<uint8_t> b(8 + 4 * count, 0);
  put32(b, 0, static_cast<uint32_t>(count));
  for (size_t f = 0; f < count; ++f) {
    if (frames[f].size() != AnimPixels) throw std::invalid_argument("animation frame size");
    checkLevels(frames[f], "animation frame");
    put32(b, f == 0 ? 4 : 8 + 4 * f, static_cast<uint32_t>(b.size()));
    if (f == 0) {
      encodeRuns(frames[0], b);
      continue;
    }
    Levels delta(AnimPixels);
    for (int i = 0; i < AnimPixels; ++i) {
      delta[i] = static_cast<int8_t>(frames[f - 1][i] - frames[f][i]);
    }
    encodeRuns(delta, b);
  }
  return b;
}

SequenceResource sequenceResource(const std::vector<Levels>& images) {
  SequenceResource r;
  for (const Levels& image : images) {
    if (image.size() != SequencePixels) throw std::invalid_argument("sequence image size");
    checkLevels(image, "sequence image");
    r.offsets.push_back(static_cast<uint32_t>(r.bytes.size()));
    encodeRuns(image, r.bytes);
  }
  return r;
}

Levels decodePicture(std::span<const uint8_t> resource) {
  if (resource.size() < 5) throw std::runtime_error("picture shorter than its header");
  const size_t size = resource[3] | resource[4] << 8;
  Levels out = decodeExact(resource.subspan(5), size, "picture");
  checkLevels(out, "picture");
  return out;
}

std::vector<Levels> decodeAnimation(std::span<const uint8_t> resource) {
  const uint32_t count = get32(resource, 0);
  if (count == 0 || 8 + 4ull * count > resource.size()) {
    throw std::runtime_error("animation frame count does not fit the resource");
  }
  std::vector<Levels> frames;
  for (uint32_t f = 0; f < count; ++f) {
    const uint32_t offset = get32(resource, f == 0 ? 4 : 8 + 4 * f);
    if (offset >= resource.size()) throw std::runtime_error("animation frame offset past the end");
    const std::string what = "animation frame " + std::to_string(f);
    Levels values = decodeExact(resource.subspan(offset), AnimPixels, what);
    if (f > 0) {
      for (int i = 0; i < AnimPixels; ++i) {
        values[i] = static_cast<int8_t>(frames.back()[i] - values[i]);
      }
    }
    for (int8_t v : values) {
      if (v < 0 || v > 15) throw std::runtime_error(what + " leaves 0..15");
    }
    frames.push_back(std::move(values));
  }
  return frames;
}

Levels decodeSequenceImage(std::span<const uint8_t> resource, uint32_t offset) {
  if (offset >= resource.size()) throw std::runtime_error("sequence offset past the end");
  Levels out = decodeExact(resource.subspan(offset), SequencePixels, "sequence image");
  checkLevels(out, "sequence image");
  return out;
}

std::vector<uint8_t> upscaleFrame(std::span<const int8_t> frame) {
  auto lerp4 = [](int a, int b, int k) {
    const int d = (k + 1) * (b - a);
    return a + (d >= 0 ? d / 4 : -((-d + 3) / 4));
  };
  uint8_t bordered[50][80] = {};
  for (int y = 0; y < AnimHeight; ++y) {
    for (int x = 0; x < AnimWidth; ++x)
      bordered[y + 1][x + 1] = static_cast<uint8_t>(4 * frame[y * AnimWidth + x]);
  }
  static uint8_t rows[51][320];
  for (int y = 0; y < 51; ++y) {
    for (int x = 0; x < 320; ++x) rows[y][x] = 0;
  }
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 79; ++x) {
      for (int k = 0; k < 4; ++k)
        rows[y][4 * x + k] = static_cast<uint8_t>(lerp4(bordered[y][x], bordered[y][x + 1], k));
    }
  }
  std::vector<uint8_t> out(PicturePixels, 0);
  for (int y = 0; y < 49; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int k = 0; k < 4; ++k)
        out[(4 * y + k) * 320 + x] = static_cast<uint8_t>(lerp4(rows[y][x], rows[y + 1][x], k));
    }
  }
  return out;
}

std::string sequenceOffsetsSource(std::span<const uint32_t> offsets, const std::string& tool) {
  std::string s = "// Generated by " + tool +
                  " from the sequence it writes into the pack; do not edit.\n"
                  "#include \"data/sequence_offsets.h\"\n\nnamespace data {\n\n"
                  "const std::array<uint32_t, SequenceImages> SequenceOffsets = {\n";
  for (size_t i = 0; i < offsets.size(); ++i) {
    s += (i % 8 == 0 ? "    " : " ") + std::to_string(offsets[i]) + "u,";
    if (i % 8 == 7 || i + 1 == offsets.size()) s += "\n";
  }
  s += "};\n\n}  // namespace data\n";
  return s;
}

}  // namespace tools
