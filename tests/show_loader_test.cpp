// Loading the pack and the module: what is read, and how a missing, short or
// oversized file ends the program before graphics mode.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "effects/resources.h"
#include "platform/extender.h"
#include "show/loader.h"
#include "show/sound_setup.h"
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

  // A pack whose every resource starts with its own number.
  void writePack(uint32_t bytes) {
    std::vector<char> pack(bytes, 0);
    for (int i = 0; i < data::ResourceCount; ++i) {
      if (data::ResourceOffsets[i] < bytes)
        pack[data::ResourceOffsets[i]] = static_cast<char>(i + 1);
    }
    std::ofstream(dir / "brazmol.dat", std::ios::binary).write(pack.data(), pack.size());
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
    EXPECT_EQ(effects::packResource[i][0], i + 1) << "resource " << i;
    EXPECT_EQ(effects::packResource[i] - effects::packResource[0], data::ResourceOffsets[i]);
  }
  ASSERT_NE(effects::textTexture, nullptr);
  EXPECT_EQ(effects::textTexture[65535], 0);
  EXPECT_EQ(effects::OverlayRows[1] - effects::OverlayRows[0], 320);
  EXPECT_TRUE(t.console.output.empty()) << "nothing is printed on success";
}

TEST_F(Loader, ModuleIsTheLastBytesOfTheProgramFile) {
  writeProgram(100'000, data::ModuleBytes);
  TestMachine t(config);
  show::soundSetup.enabled = false;  // the bytes are not a module
  EXPECT_EQ(run(t, show::loadMusic), -1);
  ASSERT_NE(show::ModuleImage, nullptr);
  EXPECT_EQ(show::ModuleImage[0], 0);
  EXPECT_EQ(show::ModuleImage[1000], 1000 % 251);
  EXPECT_EQ(show::ModuleImage[data::ModuleBytes - 1], (data::ModuleBytes - 1) % 251);
  EXPECT_EQ(show::ModuleImage[data::ModuleBytes], 0) << "the rest of the buffer is not filled";
  EXPECT_EQ(t.console.output, " Loading module...\n Initializing player...\n");
}

TEST_F(Loader, MissingShortOrOversizedFilesEndTheProgramWithAMessage) {
  struct Case {
    const char* what;
    uint32_t packBytes;     // 0: no pack
    uint32_t programBytes;  // 0: no program file
    uint32_t extendedKb;
    const char* message;
  } cases[] = {
      {"no pack", 0, 0, 16384, "Cannot open brazmol.dat"},
      {"short pack", data::PackBytes - 1, 0, 16384, "brazmol.dat is too short"},
      {"pack beyond memory", data::PackBytes, 0, 1024, "Not enough memory !\n\n"},
      {"no program file", data::PackBytes, 0, 16384, "Cannot open the program's own file"},
      {"program shorter than the module", data::PackBytes, 1000, 16384, "too short to hold"},
      {"module beyond memory", data::PackBytes, data::ModuleBytes, 2100, "Not enough memory !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "brazmol.dat");
    fs::remove(dir / "tuvrik");
    if (c.packBytes) writePack(c.packBytes);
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

}  // namespace
