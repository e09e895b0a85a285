// The run-length encoder: shortest codings against an exhaustive search, and
// round trips through the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tools/run_length.h"

namespace {

using tools::decodeRuns;
using tools::encodeRuns;
using tools::runBytes;

// The fewest bytes for `length` copies of `value`, trying every split into
// the forms that can carry the value.
size_t searchShortest(int value, size_t length) {
  // best[n] is the fewest bytes for n copies. Each piece is either a 2-byte form of up to 1024
  // values or a 1-byte form of up to shortMax values. shortMax is 32 for 0 and 1, 4 for other
  // non-negative values, and 0 for negatives.
  std::vector<size_t> best(length + 1, SIZE_MAX);
  best[0] = 0;
  const size_t shortMax = value < 0 ? 0 : (value <= 1 ? 32 : 4);
  for (size_t n = 1; n <= length; ++n) {
    for (size_t k = 1; k <= std::min<size_t>(n, 1024); ++k) {
      if (best[n - k] != SIZE_MAX) best[n] = std::min(best[n], best[n - k] + 2);
      // For example, with value 0, 1056 copies take 3 bytes (1024 in two bytes plus 32 in one).
      // 1057 copies take 4, so the test lengths sit on these limits.
      if (k <= shortMax && best[n - k] != SIZE_MAX) best[n] = std::min(best[n], best[n - k] + 1);
    }
  }
  return best[length];
}

TEST(ToolsRunLength, EncodesEveryRunInTheFewestBytes) {
  const int values[] = {0, 1, 2, 15, -1, -16};
  const size_t lengths[] = {1,    4,    5,    8,    9,    32,   33,   64,   65,
                            1024, 1025, 1028, 1029, 1056, 1057, 2048, 2049, 3100};
  for (int v : values) {
    for (size_t n : lengths) {
      const std::vector<int8_t> run(n, static_cast<int8_t>(v));
      const std::vector<uint8_t> coded = encodeRuns(run);
      // The encoder must match the search's minimum, and runBytes must predict the same length
      // without encoding.
      EXPECT_EQ(coded.size(), searchShortest(v, n)) << "value " << v << ", length " << n;
      EXPECT_EQ(runBytes(v, n), coded.size()) << "value " << v << ", length " << n;
    }
  }
}

TEST(ToolsRunLength, RoundTripsMixedStreams) {
  std::vector<int8_t> values;
  // A fixed-seed linear congruential generator keeps the stream the same on every run. Values fall
  // in -16..15, and one run in seven repeats up to 1500 times; the rest repeat 1..5 times.
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    const int v = static_cast<int>((state >> 16) % 32) - 16;
    const int repeat =
        1 + static_cast<int>((state >> 8) % 7 == 0 ? (state >> 4) % 1500 : (state >> 4) % 5);
    values.insert(values.end(), repeat, static_cast<int8_t>(v));
  }
  const std::vector<uint8_t> coded = encodeRuns(values);
  std::vector<int8_t> back(values.size());
  // decodeRuns returns the bytes consumed, which must be the whole stream, and encodedBytes must
  // agree with the encoder's length.
  EXPECT_EQ(decodeRuns(coded, back), coded.size());
  EXPECT_EQ(back, values);
  EXPECT_EQ(tools::encodedBytes(values), coded.size());
}

// Each case pairs a hand-written stream with the value and count the show's decoder gives. The
// decoder must consume the whole stream and fill the output with that value.
TEST(ToolsRunLength, DecodesEachFormAsTheShowDoes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    int8_t value;
    size_t count;
  };
  const Case cases[] = {
      {"tiny run of six zeros", {0xC5}, 0, 6},
      {"tiny run of one 1", {0xE0}, 1, 1},
      {"long run of 256 fifteens", {0x3C, 0xFF}, 15, 256},
      {"long run of 1024 raising by 1", {0x7F, 0xFF}, -1, 1024},
      {"short run of four 2s", {0x8B}, 2, 4},
  };
  for (const Case& c : cases) {
    std::vector<int8_t> out(c.count);
    EXPECT_EQ(decodeRuns(c.stream, out), c.stream.size()) << c.name;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](int8_t v) { return v == c.value; }))
        << c.name;
  }
}

// A return of 0 marks failure: a run that overflows the output, a run cut short by the end of the
// stream, or a missing count byte.
TEST(ToolsRunLength, RejectsRunsPastTheEndAndTruncatedStreams) {
  std::vector<int8_t> out(5);
  EXPECT_EQ(decodeRuns(std::vector<uint8_t>{0xC5}, out), 0u) << "six values into five";
  EXPECT_EQ(decodeRuns(std::vector<uint8_t>{0xC1}, out), 0u) << "stream ends after two";
  EXPECT_EQ(decodeRuns(std::vector<uint8_t>{0x00}, out), 0u) << "count byte missing";
}

}  // namespace
