// Run decoding, animation steps, the upscaler and the sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "data/pack_layout.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/resources.h"
#include "effects_test_fixture.h"

namespace {

using namespace effects;
using testing_support::ShowFixture;

std::vector<uint8_t> decodedRuns(std::vector<uint8_t> stream, uint32_t count) {
  std::vector<uint8_t> out(count + 4, 0xEE);
  decodeRuns(stream.data(), stream.data() + stream.size(), out.data(), count);
  return out;
}

// Copies a resource's bytes into the fixture's pack at resource `i`.
const uint8_t* inPack(ShowFixture& f, int i, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), f.resource(i));
  return f.resource(i);
}

// A picture resource: 3 unread bytes, the size, the runs.
std::vector<uint8_t> picture(uint16_t size, std::vector<uint8_t> runs) {
  std::vector<uint8_t> r(5 + runs.size());
  r[0] = 0xAA;
  r[1] = 0xBB;
  r[2] = 0xCC;
  r[3] = static_cast<uint8_t>(size);
  r[4] = static_cast<uint8_t>(size >> 8);
  std::copy(runs.begin(), runs.end(), r.begin() + 5);
  return r;
}

TEST(RunDecoding, TheFourFormsAsDecodeRuns) {
  EXPECT_EQ(decodedRuns({0xC5}, 6),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(decodedRuns({0xE0}, 1)[0], 1);
  auto long15 = decodedRuns({0x3C, 0xFF}, 256);
  EXPECT_EQ(std::count(long15.begin(), long15.begin() + 256, 15), 256);
  EXPECT_EQ(long15[256], 0xEE);
  auto delta = decodedRuns({0x7F, 0xFF}, 1024);
  EXPECT_EQ(std::count(delta.begin(), delta.begin() + 1024, 0xFF), 1024);
  EXPECT_EQ(delta[1024], 0xEE);
  EXPECT_EQ(decodedRuns({0x8B}, 4), (std::vector<uint8_t>{2, 2, 2, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
  // Form 0,0 with a high count: (1 * 256 + 2) + 1 = 259 values of 3.
  auto mid = decodedRuns({0x0D, 0x02}, 259);
  EXPECT_EQ(std::count(mid.begin(), mid.begin() + 259, 3), 259);
  // Runs follow each other; the count ends the stream.
  EXPECT_EQ(decodedRuns({0x81, 0xC0, 0x88}, 4),
            (std::vector<uint8_t>{0, 0, 0, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
  // A run passing the count is cut there.
  EXPECT_EQ(decodedRuns({0xDF}, 3), (std::vector<uint8_t>{0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(RunDecoding, AStreamThatEndsEarlyStopsAtItsEndAndLeavesZeros) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;  // exactly the stream's bytes, nothing after them
    uint32_t count;
    std::vector<uint8_t> expected;  // count values, then the 4 bytes past them untouched
    size_t consumed;
  } cases[] = {
      {"no bytes at all", {}, 4, {0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
      {"short runs, then the end",
       {0xE1, 0x8B},
       8,
       {1, 1, 2, 2, 2, 2, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},
       2},
      {"a long run, then a long form without its count byte",
       {0x04, 0x02, 0x08},
       6,
       {1, 1, 1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},
       2},
      {"a lone negative long form", {0x7F}, 2, {0, 0, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
      {"a lone short form is still a whole run", {0xEB}, 3, {1, 1, 1, 0xEE, 0xEE, 0xEE, 0xEE}, 1},
      {"a run past the count stops the stream there",
       {0x3C, 0xFF, 0xE0},
       3,
       {15, 15, 15, 0xEE, 0xEE, 0xEE, 0xEE},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A heap block of exactly the stream's length: a read past it is a
    // finding under AddressSanitizer.
    auto stream = std::make_unique<uint8_t[]>(c.stream.size() + 1);
    std::copy(c.stream.begin(), c.stream.end(), stream.get());
    const uint8_t* end = stream.get() + c.stream.size();
    std::vector<uint8_t> out(c.count + 4, 0xEE);
    const uint8_t* after = decodeRuns(stream.get(), end, out.data(), c.count);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(static_cast<size_t>(after - stream.get()), c.consumed);
  }
}

TEST(RunDecoding, DecodeImageGivesIntensitiesAndStopsAtItsSize) {
  ShowFixture f;
  std::memset(layerState.overlayImage, 0x55, ImagePixels);
  decodeImage(inPack(f, 3, picture(13, {0xC5, 0xE0, 0x8B, 0x3C, 0x01})), layerState.overlayImage);
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 4, 8, 8, 8, 8, 60, 60, 0x55};
  EXPECT_EQ(std::vector<uint8_t>(layerState.overlayImage, layerState.overlayImage + 14), expected);
  decodeImage(inPack(f, 4, picture(1024, {0x7F, 0xFF})), layerState.frameImage);
  EXPECT_EQ(layerState.frameImage[0], 0xFC);
  EXPECT_EQ(layerState.frameImage[1023], 0xFC);
  EXPECT_EQ(layerState.frameImage[1024], 0);
}

TEST(RunDecoding, AFullPictureFillsTheImageAndNothingPastIt) {
  ShowFixture f;
  std::vector<uint8_t> runs;
  for (int i = 0; i < 62; ++i) runs.insert(runs.end(), {0x13, 0xFF});  // 62 * 1024 of 16
  runs.insert(runs.end(), {0x23, 0x7F});  // 896 + 1 ... total 63,488 + 896 = 64,384 > 64,000
  decodeImage(inPack(f, 5, picture(64000, runs)), layerState.overlayImage);
  EXPECT_EQ(layerState.overlayImage[0], 16);
  EXPECT_EQ(layerState.overlayImage[63487], 16);
  EXPECT_EQ(layerState.overlayImage[63999], 32);
}

TEST(RunDecoding, APictureDecodedAgainFollowsItsBytesNotItsPlace) {
  // A picture is decoded again for every frame of its fade: the second time
  // gives the same values, and a stream changed in place gives its own.
  ShowFixture f;
  const uint8_t* r = inPack(f, 3, picture(1024, {0x7F, 0xFF}));  // 1024 of 0xFC
  for (int time = 0; time < 2; ++time) {
    std::memset(layerState.overlayImage, 0x55, ImagePixels);
    decodeImage(r, layerState.overlayImage);
    EXPECT_EQ(layerState.overlayImage[1023], 0xFC) << time;
    EXPECT_EQ(layerState.overlayImage[1024], 0x55) << time;
  }
  inPack(f, 3, picture(1024, {0x13, 0xFF}));  // 1024 of 16
  decodeImage(r, layerState.overlayImage);
  EXPECT_EQ(layerState.overlayImage[0], 16);
  EXPECT_EQ(layerState.overlayImage[1023], 16);
  inPack(f, 3, picture(512, {0x13, 0xFF}));  // the same runs, a smaller size
  std::memset(layerState.overlayImage, 0x55, ImagePixels);
  decodeImage(r, layerState.overlayImage);
  EXPECT_EQ(layerState.overlayImage[511], 16);
  EXPECT_EQ(layerState.overlayImage[512], 0x55);
}

TEST(RunDecoding, PicturesStopAtThePacksEnd) {
  // Pictures 16..19 lie near the pack's end. Runs of one 4 in two bytes
  // would need 128,000 bytes for the 64,000 pixels; from each picture the
  // pack holds fewer, so the picture ends where the pack does, the rest at 0.
  // The fixture's guard after the pack catches a read past it.
  // Where the bytes left are odd in number, the last is a long form whose
  // count byte would lie past the pack.
  ShowFixture f;
  for (int resource : {16, 17, 18, 19}) {
    SCOPED_TRACE(testing::Message() << "picture " << resource);
    const uint32_t runBytes = data::PackBytes - data::ResourceOffsets[resource] - 5;
    std::vector<uint8_t> runs(runBytes);
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = i % 2 ? 0x00 : 0x04;
    const uint8_t* r = inPack(f, resource, picture(64000, runs));
    std::memset(layerState.frameImage, 0x55, ImagePixels);
    decodeImage(r, layerState.frameImage);
    const uint32_t whole = runBytes / 2;
    EXPECT_EQ(std::count(layerState.frameImage, layerState.frameImage + whole, 4), whole);
    EXPECT_EQ(std::count(layerState.frameImage + whole, layerState.frameImage + ImagePixels, 0),
              ImagePixels - whole);
  }
  // Not a resource of the pack: nothing is read or drawn.
  std::vector<uint8_t> elsewhere = picture(10, {0xC9});
  std::memset(layerState.frameImage, 0x55, ImagePixels);
  decodeImage(elsewhere.data(), layerState.frameImage);
  EXPECT_EQ(layerState.frameImage[0], 0x55);
}

// An animation resource of F frames, each frame a stream at its offset.
std::vector<uint8_t> animation(const std::vector<std::vector<uint8_t>>& frames) {
  const uint32_t count = static_cast<uint32_t>(frames.size());
  std::vector<uint8_t> r(8 + 4 * count, 0);
  auto put = [&r](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, count);
  put(8, 0xDEADBEEF);  // not read
  for (uint32_t f = 0; f < count; ++f) {
    put(f == 0 ? 4 : 8 + 4 * f, static_cast<uint32_t>(r.size()));
    r.insert(r.end(), frames[f].begin(), frames[f].end());
  }
  return r;
}

// A stream of 3,744 copies of one 4-bit value (or delta with `delta`).
std::vector<uint8_t> flatFrame(int value, bool delta = false) {
  // 3 * 1024 + 672 = 3744
  const uint8_t form = delta ? 0x40 : 0x00;
  const uint8_t c = static_cast<uint8_t>(form | ((value & 15) << 2));
  return {static_cast<uint8_t>(c | 3), 0xFF, static_cast<uint8_t>(c | 3), 0xFF,
          static_cast<uint8_t>(c | 3), 0xFF, static_cast<uint8_t>(c | 2), 0x9F};
}

TEST(Animation, KeyFrameThenDifferencesThenAroundAgain) {
  ShowFixture f;
  // Key frame 5; delta 0xFF (raises by 1: negative form, N = 15); delta 3 (lowers by 3).
  std::vector<uint8_t> lower3 = {0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0E, 0x9F};
  animationState.animationResource =
      inPack(f, 10, animation({flatFrame(5), flatFrame(15, true), lower3}));
  animationState.animationAdvance = AnimationAdvanceOn;
  animationState.animationFrame = 0;
  std::vector<int> values;
  for (int step = 0; step < 4; ++step) {
    stepAnimation();
    values.push_back(animationState.animationFrameBuffer[0]);
    EXPECT_EQ(animationState.animationFrameBuffer[3743], animationState.animationFrameBuffer[0]);
  }
  EXPECT_EQ(values, (std::vector<int>{5, 6, 3, 5}));
  EXPECT_EQ(animationState.animationFrame, 1u);
  // The enlarged frame: interior pixel (4x + 3, 4y + 3) is 4 * value.
  EXPECT_EQ(layerState.overlayImage[(4 * 10 + 3) * 320 + 4 * 20 + 3], 20);
}

TEST(Animation, HoldsWhileAdvanceIsNot20) {
  ShowFixture f;
  animationState.animationResource = inPack(f, 10, animation({flatFrame(5), flatFrame(15, true)}));
  animationState.animationAdvance = AnimationAdvanceOn;
  stepAnimation();
  animationState.animationAdvance = 0;
  std::vector<uint8_t> first(layerState.overlayImage, layerState.overlayImage + ImagePixels);
  for (int i = 0; i < 3; ++i) {
    std::memset(layerState.overlayImage, 0, ImagePixels);
    stepAnimation();
    EXPECT_EQ(animationState.animationFrame, 1u);
    ASSERT_EQ(std::memcmp(first.data(), layerState.overlayImage, ImagePixels), 0);
  }
}

TEST(Animation, SingleFrameDecodesItsKeyFrameEveryCall) {
  ShowFixture f;
  animationState.animationResource = inPack(f, 10, animation({flatFrame(9)}));
  animationState.animationAdvance = AnimationAdvanceOn;
  for (int i = 0; i < 3; ++i) {
    animationState.animationFrameBuffer[100] = 0;
    stepAnimation();
    EXPECT_EQ(animationState.animationFrameBuffer[100], 9);
    EXPECT_EQ(animationState.animationFrame, 0u);
  }
}

// Writes a 32-bit little-endian value into a resource.
void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(Animation, OffsetsOutsideThePackGiveEmptyFrames) {
  // Key frame 5, then deltas that raise by 1, in resource 10; one field is
  // damaged per case, and the step that reads it decodes an empty stream:
  // a key frame of 0, or a delta of 0 that holds the frame.
  struct Case {
    const char* what;
    uint32_t field;  // offset in the resource of the damaged 32-bit field
    uint32_t value;
    uint32_t startFrame;  // animationFrame before the step
    int expected;         // frame value after the step
    uint32_t nextFrame;
  } cases[] = {
      {"key frame offset far outside", 4, 0x7FFFFFF0, 0, 0, 1},
      {"key frame offset just past the pack", 4, data::PackBytes - data::ResourceOffsets[10], 0, 0,
       1},
      {"delta offset outside", 12, 0xFFFFFFFF, 1, 5, 2},
      {"frame count so large its table runs out of the pack", 0, 0xFFFFFFFF, 0x40000000, 5,
       0x40000001},
      {"undamaged, for comparison", 0, 3, 1, 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowFixture f;
    uint8_t* r = f.resource(10);
    inPack(f, 10, animation({flatFrame(5), flatFrame(15, true), flatFrame(15, true)}));
    animationState.animationResource = r;
    animationState.animationAdvance = AnimationAdvanceOn;
    animationState.animationFrame = 0;
    stepAnimation();  // the key frame, undamaged
    ASSERT_EQ(animationState.animationFrameBuffer[0], 5);
    put32(r + c.field, c.value);
    animationState.animationFrame = c.startFrame;
    if (c.startFrame == 0) std::memset(animationState.animationFrameBuffer, 9, AnimationPixels);
    stepAnimation();
    EXPECT_EQ(animationState.animationFrameBuffer[0], c.expected);
    EXPECT_EQ(animationState.animationFrameBuffer[AnimationPixels - 1], c.expected);
    EXPECT_EQ(animationState.animationFrame, c.nextFrame);
  }
}

TEST(Animation, AResourceCutByThePacksEndOrOutsideItReadsNothingPastIt) {
  ShowFixture f;
  animationState.animationAdvance = AnimationAdvanceOn;
  // The last six bytes of the pack: a frame count of 1 and half an offset.
  uint8_t* tail = f.pack + data::PackBytes - 6;
  put32(tail, 1);
  animationState.animationResource = tail;
  animationState.animationFrame = 0;
  std::memset(animationState.animationFrameBuffer, 9, AnimationPixels);
  stepAnimation();
  EXPECT_EQ(animationState.animationFrameBuffer[0], 0)
      << "the key frame's offset is not in the pack";
  EXPECT_EQ(animationState.animationFrame, 0u);
  // An address outside the pack: nothing is read, nothing drawn.
  std::vector<uint8_t> elsewhere = animation({flatFrame(5)});
  animationState.animationResource = elsewhere.data();
  std::memset(layerState.overlayImage, 0x55, ImagePixels);
  stepAnimation();
  EXPECT_EQ(layerState.overlayImage[0], 0x55);
  EXPECT_EQ(animationState.animationFrameBuffer[0], 0);
}

TEST(Animation, FitsInChecksTheCountTheTableAndEveryOffset) {
  // Three frames in a resource of `bytes` bytes: count at 0, frame 0's offset
  // at 4, frame f's at 8 + 4f, so the table ends at 20.
  struct Case {
    const char* what;
    uint32_t bytes;
    uint32_t field;  // 0xFF: no damage
    uint32_t value;
    bool fits;
  } cases[] = {
      {"as built", 200, 0xFF, 0, true},
      {"frame count 0", 200, 0, 0, false},
      {"frame count whose table passes the resource", 200, 0, 49, false},
      {"frame count whose table ends on the resource's last byte", 200, 0, 48, true},
      {"key frame offset at the resource's end", 200, 4, 200, false},
      {"key frame offset on its last byte", 200, 4, 199, true},
      {"last delta offset outside", 200, 16, 0x80000000, false},
      {"the unread field at 8 may hold anything", 200, 8, 0xFFFFFFFF, true},
      {"a resource too short for its table", 19, 0xFF, 0, false},
      {"a resource too short for a header", 7, 0xFF, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> r(200, 0);
    put32(&r[0], 3);
    put32(&r[4], 20);
    put32(&r[12], 40);
    put32(&r[16], 60);
    if (c.field != 0xFF) put32(&r[c.field], c.value);
    EXPECT_EQ(animationFitsIn(r.data(), c.bytes), c.fits);
  }
  // One frame needs only its count and its key frame's offset.
  std::vector<uint8_t> single = {1, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_TRUE(animationFitsIn(single.data(), 8));
}

TEST(Upscaler, EdgeProfileOfAFrameOfAll15) {
  ShowFixture f;
  std::vector<uint8_t> frame(AnimationPixels, 15);
  upscaleFrame(frame.data(), layerState.overlayImage);
  auto profile = [](int i, int last) {
    if (i < 3) return 15 * (i + 1);
    if (i <= last) return 60;
    if (i <= last + 4) return 60 - 15 * (i - last);
    return 0;
  };
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(layerState.overlayImage[100 * 320 + x], profile(x, 311)) << "column " << x;
  }
  for (int y = 0; y < 200; ++y) {
    ASSERT_EQ(layerState.overlayImage[y * 320 + 160], profile(y, 191)) << "row " << y;
  }
  EXPECT_EQ(layerState.overlayImage[0], 3) << "corner: L(0, 15, 0)";
}

TEST(Upscaler, SourcePixelComesOutAt4xPlus3) {
  ShowFixture f;
  std::vector<uint8_t> frame(AnimationPixels);
  for (int i = 0; i < AnimationPixels; ++i) frame[i] = static_cast<uint8_t>((i * 7) % 16);
  upscaleFrame(frame.data(), layerState.overlayImage);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 78; ++x) {
      ASSERT_EQ(layerState.overlayImage[(4 * y + 3) * 320 + 4 * x + 3], 4 * frame[y * 78 + x])
          << x << "," << y;
    }
  }
  // Between two neighbours in a row: L(a, b, k).
  const int a = 4 * frame[5 * 78 + 10], b = 4 * frame[5 * 78 + 11];
  EXPECT_EQ(layerState.overlayImage[23 * 320 + 44], paletteState.Lerp4Table[a * 256 + b * 4 + 0]);
}

// The three steps as the upscaler's rules give them, with L(a, b, k) = a +
// floor((k + 1)(b - a) / 4), on random frames; a byte above 15 (which only a
// damaged difference frame leaves) counts as its low four bits.
TEST(Upscaler, EveryPixelFollowsTheThreeStepsOnRandomFrames) {
  ShowFixture f;
  auto lerp = [](int a, int b, int k) {
    const int n = (k + 1) * (b - a);
    return a + (n >= 0 ? n / 4 : -((-n + 3) / 4));
  };
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    std::vector<uint8_t> frame(AnimationPixels);
    for (uint8_t& v : frame) v = static_cast<uint8_t>(round < 3 ? rng() % 16 : rng());
    std::vector<int> border(80 * 50, 0), rows(320 * 51, 0);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 78; ++x) border[(y + 1) * 80 + x + 1] = 4 * (frame[y * 78 + x] & 15);
    }
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 79; ++x) {
        for (int k = 0; k < 4; ++k) {
          rows[y * 320 + 4 * x + k] = lerp(border[y * 80 + x], border[y * 80 + x + 1], k);
        }
      }
    }
    upscaleFrame(frame.data(), layerState.overlayImage);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int expected =
            y >= 196 ? 0 : lerp(rows[(y / 4) * 320 + x], rows[(y / 4 + 1) * 320 + x], y % 4);
        ASSERT_EQ(layerState.overlayImage[y * 320 + x], expected)
            << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

TEST(Sequence, DecodesTheImageAndDoublesItTimesFour) {
  ShowFixture f;
  // Image 0 (SequenceOffsets[0] is 0): row 0 all 1, then 15,840 values of 2.
  uint8_t* stream = f.resource(8);
  const std::vector<uint8_t> runs = {
      0x04, 0x9F,  // 160 of 1
      0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B,
      0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF,
      0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x0B, 0xFF, 0x09, 0xDF};  // 15 * 1024 + 480 = 15,840 of 2
  std::copy(runs.begin(), runs.end(), stream);
  animationState.sequenceIndex = 0;
  showSequenceFrame();
  EXPECT_EQ(layerState.overlayImage[0], 4);
  EXPECT_EQ(layerState.overlayImage[319], 4);
  EXPECT_EQ(layerState.overlayImage[320 + 319], 4);
  EXPECT_EQ(layerState.overlayImage[2 * 320], 8);
  EXPECT_EQ(layerState.overlayImage[63999], 8);
}

}  // namespace
