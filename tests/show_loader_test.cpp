// Loading the pack and the module: what is read, and how a missing, short,
// oversized or damaged file ends the program before graphics mode or plays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "effects/resources.h"
#include "platform/extender.h"
#include "show/loader.h"
#include "show/program.h"
#include "show/sound_setup.h"
#include "show/tick_timer.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;
namespace fs = std::filesystem;

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tuvrik-loader-" + std::to_string(getpid()) + "-" +
           std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    config.files.searchDirectories = {dir.string()};
    config.files.aliases["TUVRIK.EXE"] = (dir / "tuvrik").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A pack whose every resource starts with its own number (so each
  // animation holds that many frames, all at offset 0); bytes past the pack's
  // length are 0xAB, then a sparse hole when there are many of them.
  void writePack(uint64_t bytes) {
    std::vector<char> pack(std::min<uint64_t>(bytes, data::PackBytes + 256), '\xAB');
    std::fill_n(pack.begin(), std::min<uint64_t>(bytes, data::PackBytes), 0);
    for (int i = 0; i < data::ResourceCount; ++i) {
      if (data::ResourceOffsets[i] < bytes)
        pack[data::ResourceOffsets[i]] = static_cast<char>(i + 1);
    }
    std::ofstream(dir / "brazmol.dat", std::ios::binary).write(pack.data(), pack.size());
    if (bytes > pack.size()) fs::resize_file(dir / "brazmol.dat", bytes);
  }
  // A program file: some code, then the module at its end.
  void writeProgram(uint32_t codeBytes, uint32_t moduleBytes) {
    std::vector<char> file(codeBytes + moduleBytes, 'x');
    for (uint32_t i = 0; i < moduleBytes; ++i) file[codeBytes + i] = static_cast<char>(i % 251);
    std::ofstream(dir / "tuvrik", std::ios::binary).write(file.data(), file.size());
  }
  // Runs `step` as the program would; returns the exit status, -1 if it returned.
  int run(TestMachine& t, void (*step)()) {
    step_ = step;
    return t.machine.run([] {
      step_();
      platform::exitProgram(-1);
    });
  }

  fs::path dir;
  platform::MachineConfig config;
  static inline void (*step_)() = nullptr;
};

TEST_F(Loader, PackResourcesPointAtTheirOffsetsAndTablesAreBuilt) {
  writePack(data::PackBytes);
  TestMachine t(config);
  EXPECT_EQ(run(t, show::loadResourcePack), -1);
  for (int i = 0; i < data::ResourceCount; ++i) {
    EXPECT_EQ(effects::resourceState.packResource[i][0], i + 1) << "resource " << i;
    EXPECT_EQ(effects::resourceState.packResource[i] - effects::resourceState.packResource[0],
              data::ResourceOffsets[i]);
  }
  ASSERT_NE(effects::resourceState.textTexture, nullptr);
  EXPECT_EQ(effects::resourceState.textTexture[65535], 0);
  EXPECT_EQ(effects::resourceState.OverlayRows[1] - effects::resourceState.OverlayRows[0], 320);
  EXPECT_TRUE(t.console.output.empty()) << "nothing is printed on success";
}

TEST_F(Loader, ModuleIsTheLastBytesOfTheProgramFile) {
  writeProgram(100'000, data::ModuleBytes);
  TestMachine t(config);
  show::soundSetup.enabled = false;  // the bytes are not a module
  EXPECT_EQ(run(t, show::loadMusic), -1);
  ASSERT_NE(show::loaderState.ModuleImage, nullptr);
  EXPECT_EQ(show::loaderState.ModuleImage[0], 0);
  EXPECT_EQ(show::loaderState.ModuleImage[1000], 1000 % 251);
  EXPECT_EQ(show::loaderState.ModuleImage[data::ModuleBytes - 1], (data::ModuleBytes - 1) % 251);
  EXPECT_EQ(show::loaderState.ModuleImage[data::ModuleBytes], 0)
      << "the rest of the buffer is not filled";
  EXPECT_EQ(t.console.output, " Loading module...\n Initializing player...\n");
}

TEST_F(Loader, MissingShortOrOversizedFilesEndTheProgramWithAMessage) {
  constexpr uint64_t Directory = ~uint64_t{0};
  struct Case {
    const char* what;
    uint64_t packBytes;     // 0: no pack; Directory: a directory of that name
    uint32_t programBytes;  // 0: no program file
    uint32_t extendedKb;
    const char* message;
  } cases[] = {
      {"no pack", 0, 0, 16384, "Cannot open brazmol.dat"},
      {"short pack", data::PackBytes - 1, 0, 16384, "brazmol.dat is too short"},
      {"pack that is a directory", Directory, 0, 16384,
       "brazmol.dat is not the show's pack: it is a directory"},
      {"pack 64 KB and a byte too long", data::PackBytes + 65'537, 0, 16384,
       "brazmol.dat is not the show's pack: it is far longer"},
      {"pack of 20 MB", 20 << 20, 0, 16384, "brazmol.dat is not the show's pack: it is far longer"},
      {"pack of 5 GB, sparse", 5'000'000'000, 0, 16384,
       "brazmol.dat is not the show's pack: it is far longer"},
      {"pack beyond memory", data::PackBytes, 0, 1024, "Not enough memory !\n\n"},
      {"no program file", data::PackBytes, 0, 16384, "Cannot open the program's own file"},
      {"program shorter than the module", data::PackBytes, 1000, 16384, "too short to hold"},
      {"module beyond memory", data::PackBytes, data::ModuleBytes, 2100, "Not enough memory !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "brazmol.dat");
    fs::remove(dir / "tuvrik");
    if (c.packBytes == Directory) {
      fs::create_directories(dir / "brazmol.dat");
    } else if (c.packBytes) {
      writePack(c.packBytes);
    }
    if (c.programBytes) writeProgram(0, c.programBytes);
    platform::MachineConfig cfg = config;
    cfg.extendedPoolBytes = c.extendedKb * 1024;
    TestMachine t(cfg);
    const int status = run(t, [] {
      show::loadResourcePack();
      show::loadMusic();
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(t.console.output.find(c.message), std::string::npos) << t.console.output;
    EXPECT_EQ(t.machine.vga.mode(), 0x03) << "still in text mode";
  }
}

TEST(SoundCardStart, FailuresSayWhatFailed) {
  // The sound card's start-up through the whole program: a card that is not
  // where the answers put it, and memory too small for the Sound Blaster's
  // buffers (the pack and module fit in each case).
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> environment;
    uint32_t conventionalKb, extendedKb;
    const char* message;
  } cases[] = {
      {"a Gravis Ultrasound at 210h, where none is", "211", {}, 512, 16384, "does not answer"},
      {"ULTRASND empty", "", {"ULTRASND="}, 512, 16384, "does not answer"},
      {"ULTRASND garbage", "", {"ULTRASND=garbage"}, 512, 16384, "does not answer"},
      {"ULTRASND at a wrong port", "", {"ULTRASND=260,1,1,11,5"}, 512, 16384, "does not answer"},
      {"a Sound Blaster at 210h", "141", {}, 512, 16384, "does not answer"},
      {"no conventional memory", "142", {}, 0, 16384, "Not enough memory !"},
      {"4 KB of conventional memory", "142", {}, 4, 16384, "Not enough memory !"},
      {"extended memory for all but the mixer", "142", {}, 512, 2210, "Not enough memory !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MachineConfig config = testing_support::showFiles();
    config.environment = c.environment;
    config.conventionalPoolBytes = c.conventionalKb * 1024;
    config.extendedPoolBytes = c.extendedKb * 1024;
    TestMachine t(config);
    t.console.keys = c.keys;
    EXPECT_EQ(t.machine.run(show::programEntry), 1);
    EXPECT_NE(t.console.output.find(c.message), std::string::npos) << t.console.output;
    EXPECT_EQ(t.machine.vga.mode(), 0x03) << "still in text mode";
  }
  // The machine's own cards, named by ULTRASND or the answers, do answer.
  for (const char* ultrasnd : {"ULTRASND=240,1,1,11,5", "ULTRASND=240,3,3,11,11"}) {
    platform::MachineConfig config = testing_support::showFiles();
    config.environment = {ultrasnd};
    TestMachine t(config);
    t.machine.keyboard.receive(0x01);  // one frame, then the fade and the end
    EXPECT_EQ(t.machine.run(show::programEntry), 0) << ultrasnd << ": " << t.console.output;
  }
}

TEST_F(Loader, APackWithSomeBytesMoreIsReadOnlyToItsEnd) {
  // The pack, then the three work tables, each rounded to 16 bytes.
  const uint32_t used = 1'105'920 + 262'144 + 320'000 + 65'536;
  for (uint32_t extra : {1u, 100u, 65'536u}) {
    SCOPED_TRACE(testing::Message() << extra << " bytes more");
    writePack(data::PackBytes + extra);
    TestMachine t(config);
    EXPECT_EQ(run(t, show::loadResourcePack), -1);
    EXPECT_EQ(effects::resourceState.packEnd - effects::resourceState.packResource[0],
              data::PackBytes);
    EXPECT_EQ(effects::resourceState.packEnd[0], 0) << "the byte after the pack was not read";
    EXPECT_EQ(t.machine.memory.highFree(), config.extendedPoolBytes - used);
    EXPECT_TRUE(t.console.output.empty()) << t.console.output;
  }
}

// The pack as the build makes it.
const std::vector<uint8_t>& builtPack() {
  static const std::vector<uint8_t> pack = [] {
    std::ifstream in(std::string(TUVRIK_PACK_DIR) + "/brazmol.dat", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return pack;
}

void put32(std::vector<uint8_t>& pack, int resource, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    pack[data::ResourceOffsets[resource] + at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// Where an animation's count and frame offsets end in the built pack.
uint32_t animationTableEnd(const std::vector<uint8_t>& pack, int resource) {
  const uint8_t* r = pack.data() + data::ResourceOffsets[resource];
  const uint32_t frames = r[0] | (r[1] << 8) | (r[2] << 16) | (uint32_t{r[3]} << 24);
  return 8 + 4 * frames;
}

void fillRandom(std::vector<uint8_t>& pack, uint32_t from, uint32_t to, uint32_t seed) {
  std::mt19937 rng(seed);
  for (uint32_t i = from; i < to; ++i) pack[i] = static_cast<uint8_t>(rng());
}

// Changes `count` bytes at places drawn with `seed`; with `keepTables`, not
// in the animations' counts and offset tables.
void changeBytes(std::vector<uint8_t>& pack, int count, uint32_t seed, bool keepTables) {
  std::mt19937 rng(seed);
  for (int n = 0; n < count;) {
    const auto at = static_cast<uint32_t>(rng() % data::PackBytes);
    if (keepTables) {
      bool inTable = false;
      for (int r : data::AnimationResources) {
        const uint32_t start = data::ResourceOffsets[r];
        inTable = inTable || (at >= start && at < start + animationTableEnd(builtPack(), r));
      }
      if (inTable) continue;
    }
    pack[at] = static_cast<uint8_t>(pack[at] ^ (1 + rng() % 255));
    ++n;
  }
}

enum class Outcome {
  Refused,  // a message naming brazmol.dat and status 1, before graphics mode
  Plays,    // the show runs, to its end or to Escape at `untilTick`
  Either,
};

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  Outcome outcome;
  // Escape is held from this tick on, once every part that reads the damaged
  // resources has run; 0: the whole show.
  uint32_t untilTick;
};

// Parts by their ticks: resource 10 plays in 366..505, pictures 3..5 in
// 506..927, 11 in 928..1208, 2348..2627 and 4911..5402, 12 in 1209..1460,
// 14 in 2067..3049, 6 in 2348..2627, the sequence (8) in 3190..3927 and
// 5648..5893, 7 in 3928..4173, pictures 16..19 in 4911..5402; the
// displacement map, UvMap and textures up to 5893. After 5893 nothing reads
// the pack.
constexpr uint32_t AfterLastPackRead = 5894;

const Damage Damages[] = {
    {"KeyFrameOffsetOfAnimation10FarOutside", [](auto& p) { put32(p, 10, 4, 0x7FFFFFF0); },
     Outcome::Refused, 0},
    {"DeltaOffsetOfAnimation7PastItsResource",
     [](auto& p) { put32(p, 7, 8 + 4 * 5, data::resourceBytes(7)); }, Outcome::Refused, 0},
    {"LastDeltaOffsetOfAnimation11AllOnes",
     [](auto& p) { put32(p, 11, animationTableEnd(p, 11) - 4, 0xFFFFFFFF); }, Outcome::Refused, 0},
    {"FrameCountOfAnimation12PastItsTable", [](auto& p) { put32(p, 12, 0, 0x40000000); },
     Outcome::Refused, 0},
    {"FrameCountOfAnimation14Zero", [](auto& p) { put32(p, 14, 0, 0); }, Outcome::Refused, 0},
    {"AllBytes00", [](auto& p) { std::fill(p.begin(), p.end(), 0x00); }, Outcome::Refused, 0},
    {"AllBytesFF", [](auto& p) { std::fill(p.begin(), p.end(), 0xFF); }, Outcome::Refused, 0},
    {"RandomBytesSeed1", [](auto& p) { fillRandom(p, 0, data::PackBytes, 1); }, Outcome::Either,
     AfterLastPackRead},
    {"RandomBytesSeed2", [](auto& p) { fillRandom(p, 0, data::PackBytes, 2); }, Outcome::Either,
     AfterLastPackRead},
    // Pictures 16..19 are long runs of one value in two bytes each, which
    // need more bytes than the pack holds after each: every one of them runs
    // into the pack's end, the last on a long form cut from its count byte.
    {"PictureRunsOverrunThePacksEnd",
     [](auto& p) {
       for (uint32_t i = data::ResourceOffsets[16]; i < data::PackBytes; ++i) {
         p[i] = (i - data::ResourceOffsets[16]) % 2 ? 0x00 : 0x28;
       }
       for (int r : {16, 17, 18, 19}) {
         p[data::ResourceOffsets[r] + 3] = 64000 & 255;
         p[data::ResourceOffsets[r] + 4] = 64000 >> 8;
       }
     },
     Outcome::Plays, 5403},
    // Every stream of runs of 896 or 1,024: each overruns its size.
    {"RunsOverrunTheirSizes",
     [](auto& p) {
       for (int r : {3, 4, 5, 6, 8, 16, 17, 18, 19}) {
         const uint32_t start = data::ResourceOffsets[r] + (r == 8 ? 0 : 5);
         std::fill(p.begin() + start, p.begin() + data::ResourceOffsets[r + 1], 0x7F);
       }
       for (int r : data::AnimationResources) {
         std::fill(p.begin() + data::ResourceOffsets[r] + animationTableEnd(p, r),
                   p.begin() + data::ResourceOffsets[r + 1], 0x3F);
       }
     },
     Outcome::Plays, AfterLastPackRead},
    // Every frame of every animation starts on its resource's last byte: the
    // streams are cut short there and run on into the next resource.
    {"AnimationFramesCutShortAtTheirResourcesEnd",
     [](auto& p) {
       for (int r : data::AnimationResources) {
         const uint32_t tableEnd = animationTableEnd(p, r);
         put32(p, r, 4, data::resourceBytes(r) - 1);
         for (uint32_t at = 12; at < tableEnd; at += 4) put32(p, r, at, data::resourceBytes(r) - 1);
       }
     },
     Outcome::Plays, AfterLastPackRead},
    {"SequenceOf10000ChangedBytes",
     [](auto& p) {
       std::mt19937 rng(8);
       for (int n = 0; n < 10'000; ++n) {
         p[data::ResourceOffsets[8] + rng() % data::resourceBytes(8)] = static_cast<uint8_t>(rng());
       }
     },
     Outcome::Plays, AfterLastPackRead},
    {"DisplacementMapAllFF",
     [](auto& p) { std::fill(p.begin(), p.begin() + data::ResourceOffsets[1], 0xFF); },
     Outcome::Plays, 1000},
    {"MapsAndTexturesRandom",
     [](auto& p) {
       for (int r : {2, 9, 13, 15}) {
         fillRandom(p, data::ResourceOffsets[r], data::ResourceOffsets[r + 1], 9 + r);
       }
     },
     Outcome::Plays, AfterLastPackRead},
    {"Changed10000BytesSeed1", [](auto& p) { changeBytes(p, 10'000, 1, false); }, Outcome::Either,
     AfterLastPackRead},
    {"Changed10000BytesSeed2", [](auto& p) { changeBytes(p, 10'000, 2, false); }, Outcome::Either,
     AfterLastPackRead},
    {"Changed10000BytesSeed3", [](auto& p) { changeBytes(p, 10'000, 3, false); }, Outcome::Either,
     AfterLastPackRead},
    {"Changed10000BytesOutsideTheTablesSeed4", [](auto& p) { changeBytes(p, 10'000, 4, true); },
     Outcome::Plays, 0},
    {"Changed10000BytesOutsideTheTablesSeed5", [](auto& p) { changeBytes(p, 10'000, 5, true); },
     Outcome::Plays, AfterLastPackRead},
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class DamagedPack : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / (std::string("tuvrik-damaged-") + GetParam().name);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(DamagedPack, IsRefusedByNameOrPlaysWithoutReadingOutsideIt) {
  const Damage& d = GetParam();
  std::vector<uint8_t> pack = builtPack();
  ASSERT_EQ(pack.size(), data::PackBytes);
  d.damage(pack);
  std::ofstream(dir / "brazmol.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));

  // The show's files, with this pack; a guard follows the pack in memory.
  platform::MachineConfig config = testing_support::showFiles();
  config.files.searchDirectories = {dir.string()};
  TestMachine t(config);
  t.console.keys = "Q";  // no sound
  if (d.untilTick) {
    t.observer.onPass = [&] {
      if (show::tickTimerState.tickCounter >= d.untilTick) t.machine.keyboard.receive(0x01);
    };
  }
  const int status = t.machine.run(show::programEntry);
  const bool refused = status == 1 && t.console.output.find("brazmol.dat") != std::string::npos;
  const bool played =
      status == 0 && show::tickTimerState.tickCounter >= (d.untilTick ? d.untilTick : 6100);
  switch (d.outcome) {
    case Outcome::Refused:
      EXPECT_TRUE(refused) << "status " << status << ", output:\n" << t.console.output;
      EXPECT_EQ(t.console.output.find("Initializing player"), std::string::npos);
      break;
    case Outcome::Plays:
      EXPECT_TRUE(played) << "status " << status << " at tick " << show::tickTimerState.tickCounter
                          << ", output:\n"
                          << t.console.output;
      break;
    case Outcome::Either:
      EXPECT_TRUE(refused || played)
          << "status " << status << " at tick " << show::tickTimerState.tickCounter << ", output:\n"
          << t.console.output;
      break;
  }
  EXPECT_EQ(t.machine.vga.mode(), 0x03) << "back in text mode";
  if (played && d.untilTick == 0) {
    const uint8_t* text = t.machine.vga.textMemory();
    std::string digits;
    for (int cell = 4; cell <= 11; ++cell) digits += static_cast<char>(text[2 * cell]);
    EXPECT_EQ(digits, "000000B0");
  }
  // Which way each case went, for the record.
  std::printf("%s: %s\n", d.name, refused ? "refused" : played ? "played" : "neither");
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPack, ::testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<Damage>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
