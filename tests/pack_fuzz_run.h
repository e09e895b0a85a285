#pragma once
// Runs any bytes as damage to the resource pack: the bytes are patches to the
// pack the build writes, so that a small input reaches the decoders instead
// of being refused for its length. The damaged pack goes through the loader's
// checks on a fresh machine, then, when the loader takes it, a few frames of
// every frame routine draw from it. The body of the fuzz target, and of the
// test that replays what it found.
//
// The input:
//   byte 0      bits 0-1: the pack file's length: 0 or 1 the pack's own;
//               2 short by byte 1 + 1; 3 longer by byte 1 x 512 (up to
//               130,560: within the loader's slack or far past it).
//               bit 2: the frame routines' first calls are over, so they keep
//               the animation frame below instead of starting at 0.
//               bit 3: every frame routine draws; otherwise only those that
//               read a patched resource (ReadsOf), as the others would draw
//               what they draw from the undamaged pack.
//   byte 1      the length's parameter
//   bytes 2-3   the animation frame each routine starts from (16 bits)
//   byte 4      the image of the sequence
//   byte 5      bits 0-1 the picture, bits 2-4 the cycled picture (16 + n),
//               bits 5-7 the text
//   bytes 6-7   the map layers' shifts U and V
//   then patches, each at a place of one resource:
//     op        bits 0-4: the resource, modulo 20; bit 6: the offset counts
//               back from the resource's last byte; bit 7: a fill
//     offset    24 bits, modulo the resource's length
//     copy      a count byte n, then n bytes
//     fill      a 16-bit count, then the byte
//   A patch that runs past its resource goes on into the next one, and stops
//   at the pack's end. Bytes missing at the input's end count as 0.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/pack_layout.h"
#include "effects/images.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "platform/extender.h"
#include "show/frame_routines.h"
#include "show/loader.h"
#include "show/script_state.h"
#include "test_machine.h"

namespace pack_fuzz {

// Frames drawn by each frame routine: the first with the state the input
// gives, the next ones with the state the routine leaves (the animations'
// difference frames).
inline constexpr int FramesPerRoutine = 2;
inline constexpr int HeaderBytes = 8;

// The pack as the build writes it, read once.
inline const std::vector<uint8_t>& builtPack() {
  static const std::vector<uint8_t> pack = [] {
    std::ifstream in(std::string(TUVRIK_PACK_DIR) + "/" + data::PackFileName, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() != data::PackBytes) {
      std::fprintf(stderr, "pack_fuzz: the built pack %s/%s is not there or not whole\n",
                   TUVRIK_PACK_DIR, data::PackFileName);
      std::abort();
    }
    return bytes;
  }();
  return pack;
}

// The damaged pack's file: a file in memory that DOS opens by a host path,
// written anew for every input.
class PackFile {
 public:
  PackFile() : fd_(memfd_create("brazmol.dat", 0)) {
    if (fd_ < 0) {
      std::perror("pack_fuzz: memfd_create");
      std::abort();
    }
  }
  ~PackFile() { close(fd_); }
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;

  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void write(const std::vector<uint8_t>& bytes, uint64_t length) {
    if (ftruncate(fd_, 0) != 0 || ftruncate(fd_, static_cast<off_t>(length)) != 0 ||
        pwrite(fd_, bytes.data(), std::min<uint64_t>(bytes.size(), length), 0) < 0) {
      std::perror("pack_fuzz: writing the pack");
      std::abort();
    }
  }

 private:
  int fd_;
};

// The resources of the pack each frame routine reads, through the decoders,
// the rotozoom's textures, the map layers and the feedback's displacement
// map (resource 0). A routine missing here counts as reading all of them.
struct RoutineReads {
  std::string_view name;
  uint32_t resources;  // bit r: resource r
};
constexpr uint32_t resourceBits(std::initializer_list<int> resources) {
  uint32_t bits = 0;
  for (int r : resources) bits |= 1u << r;
  return bits;
}
inline constexpr RoutineReads ReadsOf[] = {
    {"frameTitle", resourceBits({0})},
    {"frameAnimation", resourceBits({10})},
    {"framePictureFade", resourceBits({0, 3, 4, 5, 9, 13})},
    {"frameRotoAnimTextA", resourceBits({0, 11, 13})},
    {"frameRotoAnimTextB", resourceBits({0, 12, 13})},
    {"frameNone", resourceBits({})},
    {"frameRotoWords", resourceBits({0, 2})},
    {"frameRotoGear", resourceBits({0, 2, 14})},
    {"framePictureAnim", resourceBits({6, 11})},
    {"frameMapPair", resourceBits({0, 9, 14, 15})},
    {"frameMapShear", resourceBits({0, 9, 13})},
    {"frameStrobe", resourceBits({})},
    {"frameSequenceGear", resourceBits({8})},
    {"frameAnimationText", resourceBits({7})},
    {"frameRotoMapText", resourceBits({0, 9, 13, 15})},
    {"frameRotoText", resourceBits({0, 13})},
    {"frameMapWarp", resourceBits({0, 9, 13})},
    {"framePictureCycle", resourceBits({11, 16, 17, 18, 19})},
    {"frameRotoTextB", resourceBits({0, 15})},
    {"frameFinale", resourceBits({0, 8, 15})},
    {"frameGearNoise", resourceBits({})},
};
using Resources = std::bitset<data::ResourceCount>;

inline bool readsAny(std::string_view routine, const Resources& patched) {
  for (const RoutineReads& reads : ReadsOf) {
    if (reads.name == routine) return (reads.resources & patched.to_ulong()) != 0;
  }
  return patched.any();
}

// What the input asks for, read from it.
struct Damage {
  uint64_t fileBytes = data::PackBytes;
  bool everyRoutine = false;
  Resources patched;  // resources a patch wrote into
  bool firstCallsOver = false;
  uint32_t animationFrame = 0;
  uint32_t sequenceIndex = 0;
  uint32_t pictureIndex = 0;
  uint32_t cycleResource = 16;
  uint32_t textIndex = 0;
  uint8_t mapShiftU = 0, mapShiftV = 0;
  int patches = 0;
};

// The input's reader: bytes past its end read as 0.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool atEnd() const { return at_ >= data_.size(); }
  uint8_t byte() { return at_ < data_.size() ? data_[at_++] : (at_++, uint8_t{0}); }
  uint32_t word16() { return byte() | static_cast<uint32_t>(byte()) << 8; }
  uint32_t word24() { return word16() | static_cast<uint32_t>(byte()) << 16; }
  std::span<const uint8_t> bytes(uint32_t count) {
    const size_t from = std::min(at_, data_.size());
    const size_t n = std::min<size_t>(count, data_.size() - from);
    at_ += count;
    return data_.subspan(from, n);
  }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

// The pack with the input's patches, and what its header asks for.
inline Damage damagePack(std::span<const uint8_t> data, std::vector<uint8_t>& pack) {
  Damage d;
  Reader in(data);
  const uint8_t mode = in.byte();
  const uint8_t amount = in.byte();
  if ((mode & 3) == 2) d.fileBytes = data::PackBytes - 1 - amount;
  if ((mode & 3) == 3) d.fileBytes = data::PackBytes + uint64_t{amount} * 512;
  d.firstCallsOver = (mode & 4) != 0;
  d.everyRoutine = (mode & 8) != 0;
  d.animationFrame = in.word16();
  d.sequenceIndex = in.byte();
  const uint8_t pictures = in.byte();
  d.pictureIndex = pictures & 3;
  d.cycleResource = 16 + ((pictures >> 2) & 7);
  d.textIndex = pictures >> 5;
  d.mapShiftU = in.byte();
  d.mapShiftV = in.byte();
  while (!in.atEnd()) {
    const uint8_t op = in.byte();
    const int resource = (op & 31) % data::ResourceCount;
    const uint32_t size = data::resourceBytes(resource);
    uint32_t offset = in.word24() % size;
    if (op & 0x40) offset = size - 1 - offset;
    const uint32_t at = data::ResourceOffsets[resource] + offset;
    const uint32_t room = data::PackBytes - at;
    uint32_t written;
    if (op & 0x80) {
      const uint32_t count = in.word16();
      const uint8_t value = in.byte();
      written = std::min(count, room);
      std::fill_n(pack.begin() + at, written, value);
    } else {
      const std::span<const uint8_t> bytes = in.bytes(in.byte());
      written = static_cast<uint32_t>(std::min<size_t>(bytes.size(), room));
      std::copy_n(bytes.begin(), written, pack.begin() + at);
    }
    for (int r = resource; written > 0 && r < data::ResourceCount &&
                           data::ResourceOffsets[static_cast<size_t>(r)] < at + written;
         ++r) {
      d.patched.set(static_cast<size_t>(r));
    }
    ++d.patches;
  }
  return d;
}

// What one run did, for the replay to check.
struct Outcome {
  int status = -1;       // the program's exit status: 0 drawn, 1 refused
  int framesToDraw = 0;  // what the routines the input chose draw
  int framesDrawn = 0;   // frame routine calls that returned
  std::string output;    // what the program printed
  Damage damage;
};

namespace detail {
inline const Damage* runDamage = nullptr;
inline int* runFrames = nullptr;

// The start-up as the show's main has it, up to the main loop, then the
// frame routines one after the other.
inline void drawFromPack() {
  const Damage& d = *runDamage;
  show::loadResourcePack();
  effects::buildLerp4Table();
  platform::setVideoMode(0x13);
  effects::uploadPalette();
  effects::clearImageBuffers();
  for (const show::NamedFrameRoutine& named : show::FrameRoutines) {
    if (!d.everyRoutine && !readsAny(named.name, d.patched)) continue;
    effects::animationState.animationAdvance = effects::AnimationAdvanceOn;
    effects::animationState.animationFrame = d.animationFrame;
    effects::animationState.sequenceIndex = d.sequenceIndex;
    show::scriptState.pictureIndex = d.pictureIndex;
    show::scriptState.cycleResource = d.cycleResource;
    show::scriptState.textIndex = d.textIndex;
    show::FirstCallFlags& first = show::scriptState.firstCalls;
    first.frameRotoAnimTextB = first.framePictureAnim = first.frameAnimationText =
        first.framePictureCycle = d.firstCallsOver;
    effects::rotozoomState.mapShiftU = d.mapShiftU;
    effects::rotozoomState.mapShiftV = d.mapShiftV;
    for (int frame = 0; frame < FramesPerRoutine; ++frame) {
      named.routine();
      ++*runFrames;
    }
  }
  platform::exitProgram(0);
}
}  // namespace detail

// The input as a damaged pack, on a fresh machine with the show's state at
// its start values.
inline Outcome runPack(std::span<const uint8_t> data) {
  static PackFile file;
  static std::vector<uint8_t> pack;
  pack = builtPack();
  Outcome outcome;
  outcome.damage = damagePack(data, pack);
  file.write(pack, outcome.damage.fileBytes);
  for (const show::NamedFrameRoutine& named : show::FrameRoutines) {
    if (outcome.damage.everyRoutine || readsAny(named.name, outcome.damage.patched))
      outcome.framesToDraw += FramesPerRoutine;
  }

  platform::MachineConfig config;
  // A guard after every block, so that a read past the pack's end shows
  // under AddressSanitizer; the pools hold the pack and the work tables.
  config.blockGuardBytes = 64;
  config.extendedPoolBytes = 2 << 20;
  config.conventionalPoolBytes = 64 << 10;
  config.fps = 0;
  config.files.searchDirectories = {};
  config.files.aliases[std::string("BRAZMOL.DAT")] = file.path();
  testing_support::TestMachine t(config);
  detail::runDamage = &outcome.damage;
  detail::runFrames = &outcome.framesDrawn;
  outcome.status = t.machine.run(detail::drawFromPack);
  outcome.output = t.console.output;
  show::resetShowState();
  return outcome;
}

}  // namespace pack_fuzz
