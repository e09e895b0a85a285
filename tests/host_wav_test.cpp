// Recording what the DSP plays: a WAV file of a tiny module, as long as the
// machine time it covers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/native/wav_writer.h"
#include "sound_test_support.h"

namespace {

using sound::Command;
using sound::PlayerCommand;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Recording, WavHoldsEveryFramePlayedInMachineTime) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("tuvrik_record_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ".wav");
  {
    sound_test::SoundMachine m;
    std::string error;
    std::unique_ptr<host::native::WavWriter> wav =
        host::native::WavWriter::create(path.string(), error);
    ASSERT_TRUE(wav) << error;
    m.t.machine.sbDsp.setSink(wav.get());
    ASSERT_TRUE(m.init());
    ASSERT_TRUE(m.load(sound_test::sawModule()));
    PlayerCommand(Command::StartPlayback);
    m.startPollingTick();
    m.runFor(1'000'000'000);
    m.t.machine.sbDsp.setSink(nullptr);
    ASSERT_TRUE(wav->finish());
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(file, 24), 22222u) << "rate";
  EXPECT_EQ(file[22], 1) << "mono";
  EXPECT_EQ(file[34], 8) << "8 bits";
  // The byte clock starts with the time constant at machine time 0: one
  // frame every 45 us, 22,222 of them in the second.
  const uint32_t frames = le32(file, 40);
  EXPECT_EQ(frames, 22222u);
  ASSERT_GE(file.size(), 44u + frames);
  int loudest = 0;
  for (uint32_t i = 0; i < frames; ++i) loudest = std::max(loudest, std::abs(file[44 + i] - 128));
  EXPECT_GT(loudest, 40) << "the sawtooth is heard";
}

}  // namespace
