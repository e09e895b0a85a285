// The placeholder module: the S3M layout the player reads, with the
// continuation bytes after every sample, at the length the program expects.
#include <gtest/gtest.h>

#include "data/pack_layout.h"
#include "tools/s3m_module.h"

namespace {

// Little-endian reads; read32 joins two 16-bit halves, low half first.
uint32_t read16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return read16(b, at) | read16(b, at + 2) << 16;
}

// The placeholder must be exactly ModuleBytes long, carry the SCRM tag at 0x2C, and name its
// order, instrument and pattern counts at 0x20, 0x22 and 0x24.
TEST(ToolsModule, IsAnS3mPaddedToTheProgramsModuleLength) {
  const std::vector<uint8_t> m = tools::placeholderModule(data::ModuleBytes);
  ASSERT_EQ(m.size(), data::ModuleBytes);
  EXPECT_EQ(std::string(m.begin() + 0x2C, m.begin() + 0x30), "SCRM");
  const uint32_t orders = read16(m, 0x20), instruments = read16(m, 0x22),
                 patterns = read16(m, 0x24);
  ASSERT_GT(instruments, 0u);
  ASSERT_GT(patterns, 0u);
  EXPECT_GT(m[0x31], 0) << "speed";
  // Passes only when the byte is at least 3: 2*50/125 is 0, while 3*50/125 is 1.
  EXPECT_GT(m[0x32] * 50 / 125, 0) << "tick rate";
  bool ended = false;
  // 0xFF ends the list and 0xFE is skipped. Every entry before the end must name an existing
  // pattern; entries after 0xFF are not checked.
  for (uint32_t i = 0; i < orders; ++i) {
    const uint8_t o = m[0x60 + i];
    if (o == 0xFF) ended = true;
    if (!ended && o != 0xFE) {
      EXPECT_LT(o, patterns) << "order " << i;
    }
  }
  EXPECT_TRUE(ended) << "the order list has no end mark";

  for (uint32_t i = 0; i < instruments; ++i) {
    // Pointers count 16-byte units and follow the order list, instrument pointers first and
    // pattern pointers after them. Each sample's data position is read from the header's 16-bit
    // field at 0x0E.
    const size_t header = read16(m, 0x60 + orders + 2 * i) * 16;
    const size_t data = read16(m, header + 0x0E) * 16;
    const uint32_t length = read32(m, header + 0x10);
    const uint32_t loopStart = read32(m, header + 0x14), loopEnd = read32(m, header + 0x18);
    const bool loops = m[header + 0x1F] & 1;
    // The 512 continuation bytes after every sample must lie inside the module.
    ASSERT_LE(data + length + 512, m.size()) << "instrument " << i;
    EXPECT_LE(m[header + 0x1C], 64) << "instrument " << i;
    // For a looping sample, the bytes after its end repeat the loop. For example, with loopStart
    // 100 and loopEnd 164, byte k equals data[100 + k % 64]. A non-looping sample may have
    // anything in its first 32 bytes, then 0x80.
    for (int k = 0; k < 512; ++k) {
      const uint8_t after = m[data + length + k];
      if (loops) {
        ASSERT_EQ(after, m[data + loopStart + k % (loopEnd - loopStart)])
            << "instrument " << i << ", byte " << k;
      } else if (k >= 32) {
        ASSERT_EQ(after, 0x80) << "instrument " << i << ", byte " << k;
      }
    }
  }

  for (uint32_t p = 0; p < patterns; ++p) {
    // Each pattern's packed rows start 2 bytes past its pointer, and each of its 64 rows ends with
    // a 0 byte.
    size_t at = read16(m, 0x60 + orders + 2 * instruments + 2 * p) * 16 + 2;
    for (int row = 0; row < 64; ++row) {
      while (m[at] != 0) {
        const uint8_t what = m[at++];
        // Flag 0x20 brings a note and an instrument, 0x40 a volume (at most 64), and 0x80 two
        // command bytes. A note's low nibble must be a semitone below 12, unless it is 0xFE or
        // 0xFF.
        if (what & 0x20) {
          const uint8_t note = m[at], instrument = m[at + 1];
          EXPECT_TRUE(note == 0xFE || note == 0xFF || (note & 15) < 12)
              << "pattern " << p << ", row " << row;
          EXPECT_LE(instrument, instruments) << "pattern " << p << ", row " << row;
          at += 2;
        }
        if (what & 0x40) {
          EXPECT_LE(m[at++], 64) << "pattern " << p << ", row " << row;
        }
        if (what & 0x80) at += 2;
        // Stops the walk before a bad pattern can make it read beyond the module.
        ASSERT_LT(at, m.size());
      }
      ++at;
    }
  }
}

}  // namespace
