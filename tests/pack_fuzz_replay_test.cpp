// What the pack's fuzz target found, run again: each file's patches to the
// built pack must leave a pack that the loader refuses by name, or one that
// every frame routine draws from to the end, without a fault (the sanitizer
// builds see any bad read).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "pack_fuzz_run.h"
#include "show/frame_routines.h"

namespace {

constexpr int AllFrames =
    static_cast<int>(show::FrameRoutines.size()) * pack_fuzz::FramesPerRoutine;

// Refused by name before anything was drawn, or drawn through; a file of a
// length the loader may not take is refused for its length.
void expectRefusedOrDrawn(const pack_fuzz::Outcome& outcome) {
  const uint64_t bytes = outcome.damage.fileBytes;
  const bool badLength = bytes < data::PackBytes || bytes > data::PackBytes + 65'536;
  if (outcome.status == 1) {
    EXPECT_NE(outcome.output.find("brazmol.dat"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.framesDrawn, 0);
  } else {
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_FALSE(badLength) << bytes << " bytes taken";
    EXPECT_EQ(outcome.framesDrawn, outcome.framesToDraw);
    EXPECT_EQ(outcome.output, "");
  }
  if (badLength) {
    EXPECT_EQ(outcome.status, 1);
  }
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(PackFuzzReplay, FoundInputsAreRefusedOrDrawn) {
  int run = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TUVRIK_PACK_FUZZ_CASES)) {
    SCOPED_TRACE(entry.path().filename().string());
    expectRefusedOrDrawn(pack_fuzz::runPack(readFile(entry.path())));
    ++run;
  }
  EXPECT_GT(run, 0);
}

TEST(PackFuzzReplay, InputsMapOntoThePack) {
  // No patch: the built pack, taken, and nothing to draw unless every
  // routine is asked for.
  const pack_fuzz::Outcome untouched = pack_fuzz::runPack({});
  EXPECT_EQ(untouched.status, 0) << untouched.output;
  EXPECT_EQ(untouched.framesToDraw, 0);
  const pack_fuzz::Outcome whole = pack_fuzz::runPack(std::vector<uint8_t>{8});
  EXPECT_EQ(whole.status, 0) << whole.output;
  EXPECT_EQ(whole.framesDrawn, AllFrames);
  EXPECT_EQ(whole.damage.patches, 0);

  // Four zero bytes over animation 12's frame count: refused by that name.
  std::vector<uint8_t> zeroCount(pack_fuzz::HeaderBytes, 0);
  zeroCount.insert(zeroCount.end(), {12, 0, 0, 0, 4, 0, 0, 0, 0});
  const pack_fuzz::Outcome counted = pack_fuzz::runPack(zeroCount);
  EXPECT_EQ(counted.damage.patches, 1);
  EXPECT_EQ(counted.status, 1);
  EXPECT_NE(counted.output.find("animation resource 12"), std::string::npos) << counted.output;

  // Four bytes filled in from the end of resource 13, the texture of the
  // rotozoom and the map layers: the loader takes the pack, and the seven
  // routines that read the texture draw from it.
  const std::vector<uint8_t> filled = {0, 0, 0, 0, 0, 0,   0, 0, 0x80 | 0x40 | 13,
                                       3, 0, 0, 4, 0, 0xFF};
  const pack_fuzz::Outcome texture = pack_fuzz::runPack(filled);
  EXPECT_EQ(texture.status, 0) << texture.output;
  EXPECT_EQ(texture.damage.patched.to_ulong(), 1u << 13);
  EXPECT_EQ(texture.framesDrawn, 7 * pack_fuzz::FramesPerRoutine);

  // A file a byte short, and one 64 KB and a byte too long, by the header.
  for (const std::vector<uint8_t>& length : {std::vector<uint8_t>{2, 0}, {3, 129}}) {
    const pack_fuzz::Outcome refused = pack_fuzz::runPack(length);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("brazmol.dat"), std::string::npos);
    expectRefusedOrDrawn(refused);
  }
  // 64 KB longer is still the pack.
  const pack_fuzz::Outcome longer = pack_fuzz::runPack(std::vector<uint8_t>{3, 128});
  EXPECT_EQ(longer.damage.fileBytes, data::PackBytes + 65'536);
  EXPECT_EQ(longer.status, 0) << longer.output;
}

}  // namespace
