// Writes the resource pack and the table of the sequence's offsets, which
// must agree with it:
//   tuvrik_pack PACK_FILE OFFSETS_SOURCE
// Fails, naming each resource and by how much, when content overflows its
// slot.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "data/sequence_offsets.h"
#include "tools/content.h"
#include "tools/pack_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each word becomes two bytes, low byte first.
Bytes wordsToBytes(const std::vector<uint16_t>& words) {
  Bytes b;
  for (uint16_t w : words) {
    b.push_back(static_cast<uint8_t>(w & 0xFF));
    b.push_back(static_cast<uint8_t>(w >> 8));
  }
  return b;
}

// The file is truncated first, and failure is reported through the stream state after the write.
bool writeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// name appears in messages and make builds the bytes; a slot's position in the array is its
// resource number.
struct Slot {
  const char* name;
  std::function<Bytes()> make;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tools;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PACK_FILE OFFSETS_SOURCE\n", argv[0]);
    return 2;
  }
  SequenceResource sequence;
  Bytes cloudTexture;
  // Slots are made in index order. The sequence and clouds slots also keep their results outside
  // the lambdas, because the offsets file and the slot-14 fill need them after the loop.
  const Slot slots[data::ResourceCount] = {
      {"displacement map", [] { return wordsToBytes(displacementMap(false)); }},
      {"spare displacement map", [] { return wordsToBytes(displacementMap(true)); }},
      {"pipes texture", [] { return texturePipes(); }},
      {"logo picture", [] { return pictureResource(pictureLogo()); }},
      {"still life picture", [] { return pictureResource(pictureScene()); }},
      {"landscape picture", [] { return pictureResource(pictureLandscape()); }},
      {"mask picture", [] { return pictureResource(pictureMask()); }},
      {"water animation", [] { return animationResource(animationWater()); }},
      {"flight sequence",
       [&sequence] {
         sequence = sequenceResource(flightSequence());
         return sequence.bytes;
       }},
      {"tunnel map", [] { return uvMap(); }},
      {"gyroscope animation", [] { return animationResource(animationKnot()); }},
      {"quicksilver animation", [] { return animationResource(animationBlobs()); }},
      {"runner animation", [] { return animationResource(animationRunner()); }},
      {"marble texture", [] { return textureMarble(); }},
      {"spokes animation", [] { return animationResource(animationSpokes()); }},
      {"clouds texture",
       [&cloudTexture] {
         cloudTexture = textureClouds();
         return cloudTexture;
       }},
      {"wheel picture, phase 1", [] { return pictureResource(pictureWheel(0)); }},
      {"wheel picture, phase 2", [] { return pictureResource(pictureWheel(1)); }},
      {"wheel picture, phase 3", [] { return pictureResource(pictureWheel(2)); }},
      {"wheel picture, phase 4", [] { return pictureResource(pictureWheel(3)); }},
  };

  // The whole pack starts zeroed, so any room a resource leaves stays zero unless it is filled
  // below.
  Bytes pack(data::PackBytes, 0);
  bool fits = true;
  std::vector<size_t> used(data::ResourceCount);
  // TUVRIK_PACK_TIMES=1 prints how long each resource takes to make.
  const bool showTimes = std::getenv("TUVRIK_PACK_TIMES") != nullptr;
  for (int i = 0; i < data::ResourceCount; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const Bytes content = slots[i].make();
    if (showTimes) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::fprintf(stderr, "  %2d %-24s %6.2f s\n", i, slots[i].name, took.count());
    }
    const size_t room = data::resourceBytes(i);
    used[i] = content.size();
    // An oversized resource is reported and not copied, and the loop goes on, so every overflow is
    // listed before the tool fails.
    if (content.size() > room) {
      std::fprintf(stderr, "tuvrik_pack: resource %d (%s) is %zu bytes, %zu over its slot of %zu\n",
                   i, slots[i].name, content.size(), content.size() - room, room);
      fits = false;
      continue;
    }
    std::copy(content.begin(), content.end(), pack.begin() + data::ResourceOffsets[i]);
  }
  if (!fits) return 1;

  // The shade layer reads a 64 KB texture from the start of resource 14 on,
  // through the clouds texture. Past the spokes animation, fill the slot
  // with the end of the clouds texture, so the window reads as the clouds
  // shifted by the slot's length (seamless but for the animation's bytes).
  const uint32_t spokes = data::ResourceOffsets[14];
  const size_t spokesRoom = data::resourceBytes(14);
  // From used[14] on, byte j of slot 14 takes the clouds byte at size − spokesRoom + j. With a
  // 4000-byte slot, slot byte 3999 gets the clouds' last byte. This requires the clouds texture to
  // be at least spokesRoom long.
  for (size_t j = used[14]; j < spokesRoom; ++j) {
    pack[spokes + j] = cloudTexture[cloudTexture.size() - spokesRoom + j];
  }

  // Checked after the loop, because only the sequence slot's lambda fills the offsets.
  if (sequence.offsets.size() != static_cast<size_t>(data::SequenceImages)) {
    std::fprintf(stderr, "tuvrik_pack: the sequence has %zu images, not %d\n",
                 sequence.offsets.size(), data::SequenceImages);
    return 1;
  }
  if (!writeFile(argv[1], pack.data(), pack.size())) {
    std::fprintf(stderr, "tuvrik_pack: cannot write %s\n", argv[1]);
    return 1;
  }
  // The generated source names this tool as its origin, and its offsets match the pack just
  // written.
  const std::string source = sequenceOffsetsSource(sequence.offsets, "tools/pack_builder.cpp");
  if (!writeFile(argv[2], source.data(), source.size())) {
    std::fprintf(stderr, "tuvrik_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  // The closing table prints the used and available bytes of each slot.
  for (int i = 0; i < data::ResourceCount; ++i) {
    std::printf("  %2d %-24s %7zu of %7u bytes\n", i, slots[i].name, used[i],
                data::resourceBytes(i));
  }
  return 0;
}
