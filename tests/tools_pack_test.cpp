// The pack the build wrote: its layout, and every resource readable in the
// format the show reads it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "data/sequence_offsets.h"
#include "tools/pack_format.h"
#include "tools/run_length.h"

namespace {

const std::vector<uint8_t>& pack() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(TUVRIK_PACK_PATH, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }();
  return bytes;
}

std::span<const uint8_t> resource(int i) {
  return {pack().data() + data::ResourceOffsets[i], data::resourceBytes(i)};
}

// Stream bytes a picture's runs take, header included.
size_t pictureBytesUsed(std::span<const uint8_t> r) {
  std::vector<int8_t> out(tools::PicturePixels);
  return 5 + tools::decodeRuns(r.subspan(5), out);
}

TEST(ToolsPack, HasTheFixedLengthAndOffsets) {
  ASSERT_EQ(pack().size(), data::PackBytes) << TUVRIK_PACK_PATH;
  const uint32_t expected[] = {0,      32000,  64000,   129536,  145734,  161921,  181330,
                               189877, 316319, 688696,  736696,  786338,  835347,  920739,
                               986275, 988480, 1054016, 1063254, 1082492, 1085515, 1105917};
  for (int i = 0; i <= data::ResourceCount; ++i) {
    EXPECT_EQ(data::ResourceOffsets[i], expected[i]) << "offset of resource " << i;
  }
}

TEST(ToolsPack, DisplacementMapsNameCellsOfTheLayer) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  for (int map : {0, 1}) {
    const auto r = resource(map);
    int moved = 0;
    for (int i = 0; i < tools::LayerCells; ++i) {
      const int target = r[2 * i] | r[2 * i + 1] << 8;
      ASSERT_LT(target, 16000) << "map " << map << ", cell " << i;
      moved += target != i;
    }
    EXPECT_GT(moved, tools::LayerCells / 2) << "map " << map << " barely moves anything";
  }
}

TEST(ToolsPack, PicturesDecodeToFullScreensInsideTheirSlots) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  for (int p : {3, 4, 5, 6, 16, 17, 18, 19}) {
    const auto r = resource(p);
    EXPECT_EQ(r[3] | r[4] << 8, tools::PicturePixels) << "size field of picture " << p;
    tools::Levels levels;
    ASSERT_NO_THROW(levels = tools::decodePicture(r)) << "picture " << p;
    EXPECT_EQ(levels.size(), static_cast<size_t>(tools::PicturePixels)) << "picture " << p;
    EXPECT_LE(pictureBytesUsed(r), r.size()) << "picture " << p;
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GE(*hi - *lo, 2) << "picture " << p << " is flat";
  }
}

TEST(ToolsPack, AnimationFramesStayWithinTheFourBitLevels) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  for (int a : {7, 10, 11, 12, 14}) {
    std::vector<tools::Levels> frames;
    // Decoding applies each difference frame and throws if a value leaves 0..15.
    ASSERT_NO_THROW(frames = tools::decodeAnimation(resource(a))) << "animation " << a;
    EXPECT_GE(frames.size(), 2u) << "animation " << a;
    for (size_t f = 1; f < frames.size(); ++f) {
      EXPECT_NE(frames[f], frames[f - 1]) << "animation " << a << " stands still at frame " << f;
    }
  }
}

TEST(ToolsPack, SequenceOffsetsMatchTheSequenceInThePack) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  const auto r = resource(8);
  EXPECT_EQ(data::SequenceOffsets[0], 0u);
  for (int i = 0; i < data::SequenceImages; ++i) {
    if (i > 0) {
      EXPECT_GT(data::SequenceOffsets[i], data::SequenceOffsets[i - 1]) << "image " << i;
    }
    ASSERT_LT(data::SequenceOffsets[i], r.size()) << "image " << i;
    std::vector<int8_t> out(tools::SequencePixels);
    const size_t used = tools::decodeRuns(r.subspan(data::SequenceOffsets[i]), out);
    ASSERT_GT(used, 0u) << "image " << i << " does not decode to 160x100";
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int8_t v) { return v >= 0 && v <= 15; }))
        << "image " << i;
    // Each image's stream ends exactly where the next begins.
    if (i + 1 < data::SequenceImages) {
      EXPECT_EQ(data::SequenceOffsets[i] + used, data::SequenceOffsets[i + 1]) << "image " << i;
    }
  }
}

TEST(ToolsPack, TexturesUseTheWholeRangeAndTheShadeWindowLiesInThePack) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  for (int t : {2, 13, 15}) {
    const auto r = resource(t);
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    EXPECT_EQ(*lo, 0) << "texture " << t;
    EXPECT_EQ(*hi, 255) << "texture " << t;
  }
  EXPECT_LE(data::ResourceOffsets[14] + 65536u, data::PackBytes);
  // Past the spokes animation the window continues the clouds texture, so it
  // reads as that texture shifted by the length of resource 14.
  const uint32_t window = data::ResourceOffsets[14];
  const uint32_t clouds = data::ResourceOffsets[15];
  const uint32_t slot = data::resourceBytes(14);
  EXPECT_EQ(pack()[window + slot - 1], pack()[clouds + 65536 - 1]);
  EXPECT_EQ(pack()[window + slot], pack()[clouds]);
}

TEST(ToolsPack, TunnelMapShadeDarkensOnlyAsASubtraction) {
  ASSERT_EQ(pack().size(), data::PackBytes);
  const auto r = resource(9);
  // A shade above 128 would wrap the layers' subtraction into bright texels.
  EXPECT_TRUE(
      std::all_of(r.begin() + 32000, r.begin() + 48000, [](uint8_t s) { return s <= 128; }));
  // Reverse cell order: the last entry is the top-left cell; the tunnel's far
  // end (deepest shade) lies near the middle, its rim at the corners.
  EXPECT_LT(r[32000 + 15999], r[32000 + 15999 - (44 * 160 + 80)]);
}

}  // namespace
