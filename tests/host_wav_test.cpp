// Recording what the DSP plays: a WAV file of a tiny module, as long as the
// machine time it covers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/native/wav_writer.h"
#include "sound_test_support.h"

namespace {

using sound::Command;
using sound::PlayerCommand;

// Reads a little-endian 32-bit value starting at byte `at`, with no bounds check, so callers
// assert the vector's size first. The top byte is widened to uint32_t before its 24-bit shift,
// because the other bytes promote to int and a byte of 0x80 or more shifted that far would leave
// int's range.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Recording, WavHoldsEveryFramePlayedInMachineTime) {
  // gtest's random seed is part of the name, so runs under different seeds write different files.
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
    // The DSP is given a raw pointer to the writer, which stays owned by `wav`.
    m.t.machine.sbDsp.setSink(wav.get());
    ASSERT_TRUE(m.init());
    ASSERT_TRUE(m.load(sound_test::sawModule()));
    PlayerCommand(Command::StartPlayback);
    m.startPollingTick();
    m.runFor(1'000'000'000);
    // Locals are destroyed in reverse order, so `wav`, declared after `m`, goes first at the
    // block's end. The DSP must stop pointing at it before then, and before finish writes the
    // header.
    m.t.machine.sbDsp.setSink(nullptr);
    ASSERT_TRUE(wav->finish());
  }
  // The file is read only after the block has closed, by which point the machine and the writer
  // are both gone.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from parsing as a function declaration. The whole file is read
  // as raw bytes.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  // The canonical header is 44 bytes, so every fixed offset read below lies inside the file.
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  // Canonical header offsets: the sample rate is at 24, the channel count's low byte at 22, and
  // the bits per sample's low byte at 34.
  EXPECT_EQ(le32(file, 24), 22222u) << "rate";
  EXPECT_EQ(file[22], 1) << "mono";
  EXPECT_EQ(file[34], 8) << "8 bits";
  // The byte clock starts with the time constant at machine time 0: one
  // frame every 45 us, 22,222 of them in the second.
  const uint32_t frames = le32(file, 40);
  EXPECT_EQ(frames, 22222u);
  ASSERT_GE(file.size(), 44u + frames);
  int loudest = 0;
  // Unsigned 8-bit samples centre on 128, and the subtraction is done in int, so abs gives the
  // distance from silence, 0 to 128.
  for (uint32_t i = 0; i < frames; ++i) loudest = std::max(loudest, std::abs(file[44 + i] - 128));
  EXPECT_GT(loudest, 40) << "the sawtooth is heard";
}

// Two le32 reads; the second is widened to uint64_t and then shifted into the high half.
uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
  return le32(b, at) | uint64_t{le32(b, at + 4)} << 32;
}

// Returns bytes [at, at + length) as a string. There is no bounds check, so callers assert the
// size first.
std::string text(const std::vector<uint8_t>& b, size_t at, size_t length) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length));
}

TEST(WavHeader, PlainUpToItsLimitAndRf64Past4GiB) {
  // The fields go in the same order as the plain call below: channels, rate, bits. Two channels of
  // 16 bits make the 4-byte frames checked at offset 36.
  const host::native::WavFormat gus{2, 38588, 16};
  // A plain header: RIFF sizes in 32 bits, a pad byte counted for odd data.
  const std::vector<uint8_t> plain = host::native::wavHeader({1, 22222, 8}, 1001, false);
  ASSERT_EQ(plain.size(), 44u);
  EXPECT_EQ(text(plain, 0, 4), "RIFF");
  // The RIFF size is the 36 header bytes after the first 8, plus the data, plus its pad. Since
  // 1001 is odd, that gives 36 + 1002 = 1038, while the data chunk's own size at 40 stays 1001.
  EXPECT_EQ(le32(plain, 4), 36u + 1002u);
  EXPECT_EQ(text(plain, 8, 8), "WAVEfmt ");
  EXPECT_EQ(text(plain, 36, 4), "data");
  EXPECT_EQ(le32(plain, 40), 1001u);
  // RF64: the 32-bit sizes say "look in ds64", which holds them in 64 bits.
  const uint64_t data = (uint64_t{5} << 30) + 4;  // five GiB and a frame
  const std::vector<uint8_t> rf64 = host::native::wavHeader(gus, data, true);
  // 80 = 12 (RF64, size, WAVE) + 36 (ds64 header and its 28-byte body) + 24 (fmt chunk) + 8 (data
  // header). This is why "fmt " sits at 48 and "data" at 72.
  ASSERT_EQ(rf64.size(), 80u);
  EXPECT_EQ(text(rf64, 0, 4), "RF64");
  EXPECT_EQ(le32(rf64, 4), 0xFFFFFFFFu);
  EXPECT_EQ(text(rf64, 8, 8), "WAVEds64");
  EXPECT_EQ(le32(rf64, 16), 28u) << "the ds64 chunk's size";
  // 80 − 8 + 5,368,709,124 = 5,368,709,196, too big for 32 bits, so it appears only here.
  EXPECT_EQ(le64(rf64, 20), 80 - 8 + data) << "the RIFF size: the file less its first 8 bytes";
  EXPECT_EQ(le64(rf64, 28), data) << "the data's size";
  // 5,368,709,124 / 4 = 1,342,177,281 frames.
  EXPECT_EQ(le64(rf64, 36), data / 4) << "frames of four bytes";
  // The table count sits at 20 + 8 + 8 + 8 = 44, after the RIFF size, data size and frame count.
  EXPECT_EQ(le32(rf64, 44), 0u) << "no table";
  EXPECT_EQ(text(rf64, 48, 4), "fmt ");
  // Inside fmt come 8 bytes of chunk header, then a 2-byte format tag and 2-byte channel count,
  // which puts the rate at +12.
  EXPECT_EQ(le32(rf64, 48 + 12), 38588u) << "the rate";
  EXPECT_EQ(text(rf64, 72, 4), "data");
  EXPECT_EQ(le32(rf64, 76), 0xFFFFFFFFu);
  // With this limit, 36 + the largest data size comes to exactly 0xFFFFFFFF = 4,294,967,295.
  EXPECT_EQ(host::native::MaxWavDataBytes, 0xFFFFFFFFu - 36) << "what a RIFF size can say";
}

// A file of `path`'s bytes.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(WavFile, ALengthPastWhatAPlainWavSaysIsWrittenAsRf64ThatFfmpegReads) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "rf64.wav";
  host::native::WavFile file;
  std::string error;
  // Told beforehand that it will be longer than 4 GiB, it writes RF64 from
  // the start; a second of 16-bit stereo stands in for the length.
  ASSERT_TRUE(file.open(path.string(), error, host::native::MaxWavDataBytes + 1)) << error;
  file.setFormat({2, 48000, 16});
  std::vector<int16_t> second(2 * 48000);
  // i % 200 * 100 climbs from 0 to 19,900 in steps of 100, inside int16_t's range.
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<int16_t>(i % 200 * 100);
  file.write(second.data(), second.size() * sizeof(int16_t));
  ASSERT_TRUE(file.finish()) << file.error();
  const std::vector<uint8_t> bytes = bytesOf(path);
  // An 80-byte RF64 header plus 48,000 frames of 4 bytes gives 192,080 bytes. The data length is
  // even, so there is no pad.
  ASSERT_EQ(bytes.size(), 80u + 4 * 48000);
  EXPECT_EQ(text(bytes, 0, 4), "RF64");
  // Output is one CSV line without keys. Stderr is joined into the pipe so that an ffprobe error
  // shows up in the assertion's message. The path is single-quoted for the shell.
  const std::string probe =
      "ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
      "-of csv=p=0 '" +
      path.string() + "' 2>&1";
  // popen and pclose are POSIX, so this test needs a shell with ffprobe on its path.
  std::FILE* pipe = popen(probe.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // Only the first line is read. The pipe is closed before any assertion can return from the test.
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(read) << "ffprobe said nothing";
  EXPECT_EQ(std::string(line), "48000,2,48000\n") << "rate, channels and frames";
  std::filesystem::remove(path);
}

TEST(WavFile, AFailedOrAbandonedFileLeavesTheEarlierOneAndNothingBeside) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "wav-keep";
  // Leftovers from an earlier run are cleared, so the entry count below sees only this test's
  // files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / "keep.wav";
  // The target starts out as plain text rather than a WAV, so any replacement of it is detectable.
  std::ofstream(target) << "an earlier recording";
  std::string error;
  {
    // Never finished: the run that wrote it failed.
    host::native::WavFile file;
    ASSERT_TRUE(file.open(target.string(), error)) << error;
    const uint8_t frames[4] = {1, 2, 3, 4};
    // The block ends without finish, so the destructor runs on an unfinished file.
    file.write(frames, sizeof frames);
  }
  {
    host::native::WavFile file;
    ASSERT_TRUE(file.open(target.string(), error)) << error;
    file.discard();
    // finish returns false after discard.
    EXPECT_FALSE(file.finish()) << "a discarded file is not put in place";
  }
  const std::vector<uint8_t> kept = bytesOf(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier recording");
  size_t entries = 0;
  // Every entry in the folder is counted; only keep.wav may be among them.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the target";
  // Finished, it takes the target's place whole.
  host::native::WavFile file;
  ASSERT_TRUE(file.open(target.string(), error)) << error;
  const uint8_t frames[3] = {0x80, 0x81, 0x82};
  file.write(frames, sizeof frames);
  ASSERT_TRUE(file.finish()) << file.error();
  const std::vector<uint8_t> replaced = bytesOf(target);
  // Three data bytes is an odd count, so one pad byte follows: 44 + 3 + 1.
  ASSERT_EQ(replaced.size(), 44u + 4) << "with its pad byte";
  // The data chunk's size counts the frames alone, without the pad.
  EXPECT_EQ(le32(replaced, 40), 3u);
  std::filesystem::remove_all(folder);
}

}  // namespace
