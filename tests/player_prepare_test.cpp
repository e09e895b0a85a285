// Real S3M files into the player's layout: tiny modules built in code in
// each sample format, damaged ones, and the show's own module, which must
// pass through unchanged.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "player/module.h"
#include "player/module_prepare.h"
#include "player/sequencer.h"
#include "player_test_module.h"

namespace {

using player_test::ModuleBuilder;
using player_test::TestInstrument;

// The sample bytes the player will read for instrument i of an image.
std::vector<uint8_t> playedSample(std::vector<uint8_t>& image, uint8_t i, uint32_t extra = 0) {
  // Loads the prepared image into a fresh player and reads instrument i's header back. The bytes
  // returned are therefore the ones playback reads, not the ones the builder wrote.
  player::Player p;
  EXPECT_TRUE(player::initModule(p, image));
  const player::InstrumentHeader h = player::readInstrument(p, i);
  // extra lets a caller take the continuation bytes as well. This check keeps the copy below
  // within what the header reports as readable.
  EXPECT_LE(h.sampleLength + extra, h.sampleAvailable);
  return {h.sampleData, h.sampleData + h.sampleLength + extra};
}

// A raw sample in one S3M sample format, with the bytes expected once it has been converted to
// 8-bit unsigned mono.
struct FormatCase {
  const char* name;
  uint16_t sampleFormat;  // 1 signed, 2 unsigned
  uint8_t formatFlags;    // 2 stereo, 4 16-bit
  std::vector<uint8_t> raw;
  std::vector<uint8_t> expected;  // 8-bit unsigned mono
};

// Signed bytes are flipped by their top bit (0x00 becomes 0x80), and 16-bit words keep only their
// high byte. Stereo frames become the mean of left and right, rounded down: 0x00 and 0xFF give
// 0x7F.
TEST(ModulePrepare, EachSampleFormatBecomesEightBitUnsignedMono) {
  const std::vector<FormatCase> cases = {
      {"8-bit unsigned mono stays", 2, 0, {0x00, 0x80, 0xFF, 0x12}, {0x00, 0x80, 0xFF, 0x12}},
      {"8-bit signed mono is flipped", 1, 0, {0x00, 0x7F, 0x80, 0xFF}, {0x80, 0xFF, 0x00, 0x7F}},
      // Little-endian words: the high byte is kept.
      {"16-bit unsigned keeps the high byte",
       2,
       4,
       {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80},
       {0x12, 0xFF, 0x80}},
      {"16-bit signed keeps the flipped high byte",
       1,
       4,
       {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80},
       {0x80, 0xFF, 0x00}},
      // Left frames first, then the right ones: the mean of the two.
      {"8-bit unsigned stereo is the mean",
       2,
       2,
       {0x00, 0x80, 0x40, 0xFF, 0x80, 0x40},
       {0x7F, 0x80, 0x40}},
      {"8-bit signed stereo is the mean, flipped", 1, 2, {0x7F, 0x80, 0x80, 0x7F}, {0x7F, 0x7F}},
      {"16-bit signed stereo",
       1,
       6,
       {0x00, 0x40, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xC0},
       {0xC0, 0x40}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleBuilder b;
    b.sampleFormat = c.sampleFormat;
    // The builder writes no continuation here, so every byte after a sample in the result comes
    // from prepareModule.
    b.writeContinuation = false;
    b.instruments[0].sample = c.raw;
    b.instruments[0].formatFlags = c.formatFlags;
    const player_test::BuiltModule m = b.build();
    player::PreparedModule prepared = player::prepareModule(m.bytes);
    ASSERT_TRUE(prepared.error.empty()) << prepared.error;
    // passedThrough is false because a raw module in these formats had to be converted.
    EXPECT_FALSE(prepared.passedThrough);
    EXPECT_EQ(playedSample(prepared.image, 0), c.expected);
    // Flags and format now say what the bytes are.
    const player::S3mLayout layout = player::readS3mLayout(prepared.image);
    EXPECT_FALSE(layout.signedSamples);
    const player::S3mInstrument ins = player::readS3mInstrument(prepared.image, layout, 0);
    EXPECT_FALSE(ins.stereo());
    EXPECT_FALSE(ins.sixteenBit());
    EXPECT_EQ(ins.length, c.expected.size());
  }
}

// One sample with its loop settings, the length it should play at, and the continuation bytes
// expected after it.
struct ContinuationCase {
  const char* name;
  std::vector<uint8_t> sample;
  bool loops;
  uint32_t loopStart;
  uint32_t loopEnd;
  uint32_t expectedLength;
  // The first bytes after the sample, then the byte at 511.
  std::vector<uint8_t> expectedHead;
  uint8_t expectedLast;
};

// prepareModule follows each sample with ContinuationBytes bytes that the mixer may read past its
// end. For a loop these bytes repeat the loop body from its start; for a one-shot they fall to
// 0x80. A loop that ends past the sample is cut to the sample's end, and a loop with no length is
// treated as a one-shot.
TEST(ModulePrepare, EachSampleIsFollowedByItsContinuation) {
  const std::vector<ContinuationCase> cases = {
      // A loop of 3 bytes repeats through all 512 bytes: 511 = 3 x 170 + 1.
      {"looped: the loop's start again", {1, 2, 3, 4, 5}, true, 2, 5, 5, {3, 4, 5, 3, 4, 5}, 4},
      // 16 bytes fall from the last byte to 0x80: 0x80 + 0x70 * (15 - i) / 16.
      {"one-shot: a fall to 0x80", {0x10, 0xF0}, false, 0, 0, 2, {0xE9, 0xE2, 0xDB, 0xD4}, 0x80},
      // Bytes after a loop's end are never heard: the sample ends there.
      {"looped: cut at the loop end", {1, 2, 3, 4, 5, 6}, true, 1, 3, 3, {2, 3, 2, 3}, 3},
      {"looped past the sample's end: the loop ends with the sample",
       {1, 2, 3, 4},
       true,
       2,
       900,
       4,
       {3, 4, 3, 4},
       4},
      {"a loop that starts at its end plays once", {7, 0x90}, true, 2, 2, 2, {0x8F}, 0x80},
  };
  for (const ContinuationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleBuilder b;
    b.writeContinuation = false;
    b.instruments[0].sample = c.sample;
    b.instruments[0].loops = c.loops;
    b.instruments[0].loopStart = c.loopStart;
    b.instruments[0].loopEnd = c.loopEnd;
    // The builder and prepareModule are chained in one expression because only the image bytes are
    // needed here, not the builder's offsets.
    player::PreparedModule prepared = player::prepareModule(b.build().bytes);
    ASSERT_TRUE(prepared.error.empty()) << prepared.error;
    // Asking for ContinuationBytes extra makes playedSample also check that the header reports
    // that many bytes available after the sample.
    const std::vector<uint8_t> bytes = playedSample(prepared.image, 0, player::ContinuationBytes);
    ASSERT_EQ(bytes.size(), c.expectedLength + player::ContinuationBytes);
    // head holds the first bytes past the played length. For the one-shot {0x10, 0xF0} the first
    // of them is 0x80 + 0x70 * 15 / 16 = 0xE9. For the loop 2..5 over {1..5} they run 3, 4, 5
    // again.
    const std::vector<uint8_t> head(bytes.begin() + c.expectedLength,
                                    bytes.begin() + c.expectedLength + c.expectedHead.size());
    EXPECT_EQ(head, c.expectedHead);
    EXPECT_EQ(bytes.back(), c.expectedLast);
  }
}

// prepareModule must find nothing to convert in this module, and it must return the image equal to
// its input byte for byte.
TEST(ModulePrepare, TheShowsOwnModulePassesThroughUnchanged) {
  // The module is the last 427,720 bytes of the program's file.
  constexpr std::streamoff ModuleBytes = 427'720;
  // Opening at the end makes tellg return the file size. That size must exceed the module before
  // the stream seeks back by it.
  std::ifstream in(TUVRIK_PROGRAM_FILE, std::ios::binary | std::ios::ate);
  ASSERT_GT(in.tellg(), ModuleBytes);
  in.seekg(-ModuleBytes, std::ios::end);
  std::vector<uint8_t> module(ModuleBytes);
  in.read(reinterpret_cast<char*>(module.data()), ModuleBytes);
  // gcount catches a short read, which would otherwise leave zeros in the buffer.
  ASSERT_EQ(in.gcount(), ModuleBytes);
  const player::PreparedModule prepared = player::prepareModule(module);
  ASSERT_TRUE(prepared.error.empty()) << prepared.error;
  EXPECT_TRUE(prepared.passedThrough);
  EXPECT_EQ(prepared.image, module);
}

// Preparing twice changes nothing. A module converted once (16-bit signed, plus a loop) is
// recognised on the second pass and returned as it is.
TEST(ModulePrepare, APreparedModulePassesThroughAgain) {
  ModuleBuilder b;
  b.sampleFormat = 1;
  b.writeContinuation = false;
  b.instruments = {TestInstrument{}, TestInstrument{}};
  b.instruments[0].sample = {0x10, 0x20, 0x30, 0x40};
  b.instruments[0].formatFlags = 4;
  b.instruments[1].sample = std::vector<uint8_t>(40, 0x33);
  b.instruments[1].loops = true;
  b.instruments[1].loopStart = 8;
  b.instruments[1].loopEnd = 40;
  b.put(0, 0, player_test::noteCell(0, player_test::note(4, 0), 2));
  const player::PreparedModule once = player::prepareModule(b.build().bytes);
  ASSERT_TRUE(once.error.empty()) << once.error;
  EXPECT_FALSE(once.passedThrough);
  const player::PreparedModule twice = player::prepareModule(once.image);
  EXPECT_TRUE(twice.passedThrough);
  EXPECT_EQ(twice.image, once.image);
}

// Each refused input gives an empty image and an error that names both checks, the "SCRM" tag and
// type 16. This holds even for inputs too short to hold either field.
TEST(ModulePrepare, FilesThatAreNotS3mModulesAreRefusedSayingWhatWasExpected) {
  const std::vector<uint8_t> good = ModuleBuilder{}.build().bytes;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {{"empty", {}},
                             {"shorter than a header", {good.begin(), good.begin() + 60}}};
  // Offset 0x2D lies inside the tag the builder writes at 0x2C, and offset 0x1D is the type byte
  // it sets to 16.
  cases.push_back({"no SCRM", good});
  cases.back().bytes[0x2D] = 'X';
  cases.push_back({"type 17", good});
  cases.back().bytes[0x1D] = 17;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const player::PreparedModule prepared = player::prepareModule(c.bytes);
    EXPECT_TRUE(prepared.image.empty());
    EXPECT_NE(prepared.error.find("\"SCRM\" at offset 44"), std::string::npos) << prepared.error;
    EXPECT_NE(prepared.error.find("type 16 at offset 29"), std::string::npos) << prepared.error;
  }
}

// Bad pointers do not refuse the module. Each part they name becomes an empty part inside the
// image, and the AdLib instrument is reported by its number counted from 1.
TEST(ModulePrepare, PointersOutOfRangeGiveEmptyPartsInsideTheImage) {
  ModuleBuilder b;
  b.instruments = {TestInstrument{}, TestInstrument{}, TestInstrument{}};
  b.instruments[2].type = 2;  // AdLib
  b.put(0, 0, player_test::noteCell(0, player_test::note(4, 0), 1));
  b.put(1, 3, player_test::noteCell(1, player_test::note(4, 0), 2));
  b.orders = {0, 1, 2};
  b.patterns.resize(3);
  player_test::BuiltModule m = b.build();
  // Writes a little-endian word, the same byte order the builder uses for its pointers.
  auto put16 = [&m](size_t at, uint16_t v) {
    m.bytes[at] = static_cast<uint8_t>(v);
    m.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // The builder stores these pointers as byte offset / 16. The values 0xFFFF and 0xFFF0 therefore
  // point far past this small file.
  put16(m.instrumentHeader[0] + 0x0E, 0xFFFF);  // sample far beyond the file
  put16(m.instrumentPointers + 2, 0);           // instrument 2 has no header
  put16(m.patternPointers + 0, 0);              // pattern 0 is empty
  put16(m.patternPointers + 2, 0xFFF0);         // pattern 1 lies beyond the file
  player::PreparedModule prepared = player::prepareModule(m.bytes);
  ASSERT_TRUE(prepared.error.empty()) << prepared.error;
  ASSERT_EQ(prepared.silentInstruments.size(), 1u);
  EXPECT_EQ(prepared.silentInstruments[0], "3: an AdLib instrument");

  player::Player p;
  ASSERT_TRUE(player::initModule(p, prepared.image));
  // All three instruments come back present with length 0, including the AdLib one and the one
  // with no header.
  for (uint8_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const player::InstrumentHeader h = player::readInstrument(p, i);
    EXPECT_TRUE(h.present);
    EXPECT_EQ(h.sampleLength, 0u);
    // Every empty instrument points at silence that the mixer may read.
    ASSERT_GE(h.sampleAvailable, player::ContinuationBytes);
    for (uint32_t k = 0; k < player::ContinuationBytes; ++k) ASSERT_EQ(h.sampleData[k], 0x80) << k;
  }
  // Both patterns are 64 empty rows: 2 length bytes and 64 zeros.
  for (uint8_t pattern = 0; pattern < 2; ++pattern) {
    // The word just before patternStart is the stored pattern length, which counts its own two
    // bytes as the builder's does: 2 + 64 = 66.
    const uint32_t start = player::patternStart(p, pattern);
    ASSERT_LE(start + 64, prepared.image.size());
    EXPECT_EQ(player::imageWord(prepared.image, start - 2), 66u);
    for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(prepared.image[start + k], 0) << pattern;
  }
}

// A file cut inside its sample data keeps the frames that are present. A file cut inside the
// header tables is refused with a "cut short" error.
TEST(ModulePrepare, ATruncatedFileKeepsWhatItHolds) {
  ModuleBuilder b;
  b.writeContinuation = false;
  b.instruments[0].sample = std::vector<uint8_t>(100, 0x90);
  b.put(0, 0, player_test::noteCell(0, player_test::note(4, 0)));
  const player_test::BuiltModule m = b.build();
  // Cut 30 bytes into the sample: 30 frames are kept.
  std::vector<uint8_t> cut(m.bytes.begin(), m.bytes.begin() + m.sampleStart[0] + 30);
  player::PreparedModule prepared = player::prepareModule(cut);
  ASSERT_TRUE(prepared.error.empty()) << prepared.error;
  EXPECT_EQ(playedSample(prepared.image, 0), std::vector<uint8_t>(30, 0x90));

  // Cut inside the order list: refused.
  const std::vector<uint8_t> header(m.bytes.begin(), m.bytes.begin() + 0x61);
  const player::PreparedModule refused = player::prepareModule(header);
  EXPECT_TRUE(refused.image.empty());
  EXPECT_NE(refused.error.find("cut short"), std::string::npos) << refused.error;
}

// Every prefix of the module, and every single byte in its first 0x200 bytes set to 0xFF, must
// give exactly one of an image or an error.
TEST(ModulePrepare, EveryCutAndDamageOfAModuleStaysInsideIt) {
  ModuleBuilder b;
  b.sampleFormat = 1;
  b.writeContinuation = false;
  b.instruments = {TestInstrument{}, TestInstrument{}};
  b.instruments[0].sample = std::vector<uint8_t>(64, 0x11);
  b.instruments[0].formatFlags = 6;
  b.instruments[1].sample = std::vector<uint8_t>(48, 0x22);
  b.instruments[1].loops = true;
  b.instruments[1].loopStart = 4;
  b.instruments[1].loopEnd = 48;
  b.put(0, 0, player_test::noteCell(0, player_test::note(4, 0), 1));
  b.put(0, 5, player_test::noteCell(1, player_test::note(5, 2), 2));
  const std::vector<uint8_t> bytes = b.build().bytes;
  // This count shows that at least one cut was accepted, so the loop cannot pass simply by
  // refusing every input.
  int prepared = 0;
  for (size_t length = 0; length <= bytes.size(); ++length) {
    // Exactly the bytes of the cut, so that a sanitizer sees any read past it.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
    cut.shrink_to_fit();
    const player::PreparedModule m = player::prepareModule(cut);
    EXPECT_NE(m.image.empty(), m.error.empty()) << "cut at " << length;
    prepared += m.image.empty() ? 0 : 1;
  }
  EXPECT_GT(prepared, 0);
  // Every byte of the header tables and instrument headers set to 0xFF.
  for (size_t at = 0; at < 0x200 && at < bytes.size(); ++at) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] = 0xFF;
    // Trimmed like the cuts above, so a sanitizer can see any read past the damaged copy.
    damaged.shrink_to_fit();
    const player::PreparedModule m = player::prepareModule(damaged);
    EXPECT_NE(m.image.empty(), m.error.empty()) << "byte " << at;
  }
}

}  // namespace
