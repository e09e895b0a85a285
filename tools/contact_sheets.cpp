// Writes PNG contact sheets of everything in the pack, shown through the
// show's palette, for people to look at:
//   tuvrik_sheets PACK_FILE OUTPUT_DIRECTORY
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "data/sequence_offsets.h"
#include "data/show_palette.h"
#include "tools/pack_format.h"

namespace {

using tools::Levels;

// Index of the 64-colour palette block used as the effects' intensity ramp.
constexpr int EffectBlock = 3;

// A canvas of 0xRRGGBB pixels, row-major and prefilled dark grey, so unpainted areas stand out.
struct Sheet {
  int width, height;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  Sheet(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h, 0x202020) {}
  // An intensity 0..63 through one palette block.
  void put(int x, int y, int intensity, int block) {
    // Clamps intensities above 63. Palette components are 0..63 and scale to 0..255, so 63 becomes
    // 255 and 32 becomes 129.
    const int index = block * 64 + (intensity > 63 ? 63 : intensity);
    auto c = [&](int k) {
      return static_cast<uint32_t>(data::ShowPalette[index * 3 + k] * 255 / 63);
    };
    rgb[static_cast<size_t>(y) * width + x] = c(0) << 16 | c(1) << 8 | c(2);
  }
};

// libpng reports errors by longjmp to the setjmp point, which frees its structures, closes the
// file and returns false. The result also fails if fclose reports an error.
bool writePng(const std::string& path, const Sheet& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Unpacks each 0xRRGGBB pixel into three bytes of an 8-bit RGB row.
  std::vector<png_byte> row(static_cast<size_t>(s.width) * 3);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = s.rgb[static_cast<size_t>(y) * s.width + x];
      row[3 * x] = static_cast<png_byte>(c >> 16);
      row[3 * x + 1] = static_cast<png_byte>(c >> 8);
      row[3 * x + 2] = static_cast<png_byte>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// A 320x200 image of intensities at (ox, oy), each pixel `scale` times.
void blit(Sheet& s, const std::vector<uint8_t>& image, int w, int h, int ox, int oy, int block,
          int scale = 1) {
  // Integer division repeats each source pixel scale by scale times. For example, at scale 2,
  // destination (5,3) reads source (2,1).
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x)
      s.put(ox + x, oy + y, image[(y / scale) * w + x / scale], block);
  }
}

// Turns levels 0..15 into intensities 0..60 for the palette ramp.
std::vector<uint8_t> times4(const Levels& levels) {
  std::vector<uint8_t> out(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) out[i] = static_cast<uint8_t>(4 * levels[i]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Returns 2 for wrong usage, and 1 for a wrong pack size or any failed image.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PACK_FILE OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> pack((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // The size is checked before any resource offset is used to index the pack.
  if (pack.size() != data::PackBytes) {
    std::fprintf(stderr, "tuvrik_sheets: %s is %zu bytes, not %u\n", argv[1], pack.size(),
                 data::PackBytes);
    return 1;
  }
  const std::string dir = argv[2];
  std::filesystem::create_directories(dir);
  auto resource = [&](int i) {
    return std::span<const uint8_t>(pack.data() + data::ResourceOffsets[i], data::resourceBytes(i));
  };
  bool ok = true;
  auto save = [&](const std::string& name, const Sheet& s) {
    if (!writePng(dir + "/" + name, s)) {
      std::fprintf(stderr, "tuvrik_sheets: cannot write %s\n", name.c_str());
      ok = false;
    }
  };

  // Textures tiled two by two (seams show where the tiles meet), through the
  // effect ramp; and the shade layer's window that starts at resource 14.
  const int textures[] = {2, 13, 15, 14};
  // Each texture is 256x256 bytes; modulo 256 tiles it twice each way, and >>2 maps bytes 0..255
  // onto intensities 0..63. For resource 14 this reads a 64K window that runs past its own length.
  for (int t : textures) {
    Sheet s(512, 512);
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) {
        s.put(x, y, pack[data::ResourceOffsets[t] + (y % 256) * 256 + x % 256] >> 2, EffectBlock);
      }
    }
    save(t == 14 ? "texture_shade_window.png" : "texture_" + std::to_string(t) + ".png", s);
  }

  // The maps: where each displacement points (the distance moved, brighter
  // for farther), the U, V and shade planes, and the tunnel as the shear
  // layer would draw it from texture 13.
  {
    // Quadrants: the displacement at top left, U at top right, V at bottom left, and the drawn
    // tunnel with the shade interleaved at bottom right. Each 160x100 cell is written only to the
    // even row of its 2x2 area.
    Sheet s(640, 400);
    auto word = [&](int i) {
      const uint32_t at = data::ResourceOffsets[0] + 2 * i;
      return pack[at] | pack[at + 1] << 8;
    };
    const uint32_t uv = data::ResourceOffsets[9];
    for (int i = 0; i < tools::LayerCells; ++i) {
      const int r = i / 160, c = i % 160;
      const int target = word(i);
      const int dr = target / 160 - r, dc = target % 160 - c;
      // The squared distance is multiplied by 6 and clamped, so a cell moved 3 away shows 54 and
      // anything 4 or more away shows full brightness.
      const int moved = (dr * dr + dc * dc) * 6;
      s.put(c * 2, r * 2, moved > 63 ? 63 : moved, EffectBlock);
      s.put(c * 2 + 1, r * 2, moved > 63 ? 63 : moved, EffectBlock);
      // The U, V and shade planes store cells in reverse order, so j mirrors i.
      const int j = tools::LayerCells - 1 - i;
      const int u = pack[uv + j], v = pack[uv + 16000 + j], shade = pack[uv + 32000 + j];
      s.put(320 + c * 2, r * 2, u >> 2, EffectBlock);
      s.put(c * 2, 200 + r * 2, v >> 2, EffectBlock);
      // U and V are doubled and wrapped into the 256-texel texture. The texel's top five bits
      // minus the shade darken it, with negatives clamped to black. For example, texel 200 with
      // shade 10 gives 25 - 10 = 15, drawn as 30.
      const int texel = pack[data::ResourceOffsets[13] + ((2 * v) & 255) * 256 + ((2 * u) & 255)];
      const int d = (texel >> 3) - shade;
      s.put(320 + c * 2, 200 + r * 2, d < 0 ? 0 : d * 2, EffectBlock);
      s.put(320 + c * 2 + 1, 200 + r * 2, shade, EffectBlock);
    }
    save("maps.png", s);
  }

  // Pictures through the effect ramp (left) and the three flash targets.
  const int pictures[] = {3, 4, 5, 6, 16, 17, 18, 19};
  for (int p : pictures) {
    Sheet s(640, 400);
    try {
      // One picture is drawn four times: through the effect ramp and through palette blocks 0, 1
      // and 2. On a decode error the sheet is still saved, left grey, and the run fails.
      const std::vector<uint8_t> image = times4(tools::decodePicture(resource(p)));
      blit(s, image, 320, 200, 0, 0, EffectBlock);
      blit(s, image, 320, 200, 320, 0, 0);
      blit(s, image, 320, 200, 0, 200, 1);
      blit(s, image, 320, 200, 320, 200, 2);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tuvrik_sheets: picture %d: %s\n", p, e.what());
      ok = false;
    }
    save("picture_" + std::to_string(p) + ".png", s);
  }

  // Animations: eight frames spread over the loop, enlarged as shown.
  const int animations[] = {7, 10, 11, 12, 14};
  for (int a : animations) {
    try {
      const std::vector<Levels> frames = tools::decodeAnimation(resource(a));
      // Shows up to eight frames, four to a row, spread evenly. For example, 20 frames give frame
      // indices 0, 2, 5, 7, 10, 12, 15 and 17.
      const int shown = frames.size() < 8 ? static_cast<int>(frames.size()) : 8;
      Sheet s(4 * 320, ((shown + 3) / 4) * 200);
      for (int k = 0; k < shown; ++k) {
        const size_t f = frames.size() * k / shown;
        // The result of upscaleFrame is read as a 320x200 image.
        blit(s, tools::upscaleFrame(frames[f]), 320, 200, (k % 4) * 320, (k / 4) * 200,
             EffectBlock);
      }
      save("animation_" + std::to_string(a) + ".png", s);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tuvrik_sheets: animation %d: %s\n", a, e.what());
      ok = false;
    }
  }

  // The sequence, twelve images to a row.
  {
    // Each image is 160x100, drawn twelve across and twelve down at full size.
    Sheet s(12 * 160, 12 * 100);
    for (int i = 0; i < data::SequenceImages; ++i) {
      try {
        const std::vector<uint8_t> image =
            times4(tools::decodeSequenceImage(resource(8), data::SequenceOffsets[i]));
        blit(s, image, 160, 100, (i % 12) * 160, (i / 12) * 100, EffectBlock);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "tuvrik_sheets: sequence image %d: %s\n", i, e.what());
        ok = false;
      }
    }
    save("sequence.png", s);
    // Images 0, 36, 72 and 108 are drawn at twice their size in a two-by-two grid.
    Sheet big(640, 400);
    try {
      for (int k = 0; k < 4; ++k) {
        const std::vector<uint8_t> image =
            times4(tools::decodeSequenceImage(resource(8), data::SequenceOffsets[k * 36]));
        blit(big, image, 160, 100, (k % 2) * 320, (k / 2) * 200, EffectBlock, 2);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tuvrik_sheets: sequence: %s\n", e.what());
      ok = false;
    }
    save("sequence_large.png", big);
  }
  return ok ? 0 : 1;
}
